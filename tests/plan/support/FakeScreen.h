#pragma once

#include "host/TMessages.h"
#include "plan/PlanoAbastView.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <functional>

class PlanoAbast;

// The plan screen reduced to its state: check boxes with the start-up states of the screen,
// the branch code, the reference date, the busy panel and a log of what the logic did to it.
// A box whose checked state changes fires `onBoxChanged`, as the real box fires its handler.
class FakeScreen : public PlanoAbastView
{
public:
    FakeScreen();

    struct Box
    {
        bool checked = false;
        bool enabled = true;
        int tag = 0;
    };
    QHash<Chb, Box> boxes;
    QString cdFilial = QStringLiteral("0001");
    QDate dataRef = QDate(2024, 3, 6);
    TMessages messages;
    QString selectedField = QStringLiteral("IDCHECK");

    // Busy panel and the rest, as last set
    bool panAnimVisible = false;
    int panAnimHeight = 106;
    bool anmAnimActive = false;
    QString lblAnimText;
    QString lblVooText;
    bool lblVooVisible = false;
    bool sbtCancelPVVisible = false;
    int pgbPosition = 0;
    bool baseControlsEnabled = true;
    bool gridAttached = true;
    bool busyCursor = false;
    int showAviDepth = 0;
    QList<int> progress;   // every position set, in order
    QStringList lblVooLog; // every leg label set, in order
    QStringList log;       // one line per call made on the view, in order

    std::function<void(Chb)> onBoxChanged;
    std::function<void()> onProcessEvents;

    // Routes box changes to the plan logic's handlers.
    void wire(PlanoAbast& plano);
    // A user's click on a box: flips it (the handler follows through onBoxChanged).
    void click(Chb box);

    bool checked(Chb box) const override { return boxes.value(box).checked; }
    void setChecked(Chb box, bool on) override;
    bool enabled(Chb box) const override { return boxes.value(box).enabled; }
    void setEnabled(Chb box, bool on) override { boxes[box].enabled = on; }
    int tag(Chb box) const override { return boxes.value(box).tag; }
    void setTag(Chb box, int value) override { boxes[box].tag = value; }
    QString medCdFilialText() const override { return cdFilial; }
    void dtsCompanhiaDetach() override;
    void dtsCompanhiaAttach() override;
    void dbgCompanhiaRefresh() override { log << QStringLiteral("refresh"); }
    QString dbgCompanhiaSelectedField() const override { return selectedField; }
    void setBusyCursor(bool busy) override;

    QDate depDataRefDate() const override { return dataRef; }
    const TMessages& msgPadrao() const override { return messages; }
    void setPanAnimVisible(bool visible) override;
    void setPanAnimHeight(int height) override;
    void setAnmAnimActive(bool active) override;
    void setLblAnimText(const QString& text) override;
    void setLblVooText(const QString& text) override;
    void setLblVooVisible(bool visible) override;
    void setSbtCancelPVVisible(bool visible) override;
    void setPgbAgrupServPosition(int position) override;
    void setBaseControlsEnabled(bool enabled) override;
    void processEvents() override;
    void repaint() override { log << QStringLiteral("repaint"); }
    void ActiveShowAvi() override;
    void DeactiveShowAvi() override;
};
