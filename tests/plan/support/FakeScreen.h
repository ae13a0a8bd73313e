#pragma once

#include "host/TMessages.h"
#include "plan/PlanView.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <functional>

class PlanLogic;

// The plan screen reduced to its state: check boxes with the start-up states of the screen,
// the branch code, the reference date, the busy panel's state and a log of what the logic did
// to it. A box whose checked state changes fires `onBoxChanged`, as the real box fires its
// handler.
class FakeScreen : public PlanView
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

    // The busy panel's state as the run last said it, and the rest, as last set
    enum class Busy { Idle, Preparing, AtLeg };
    Busy busy = Busy::Idle;
    QString caption; // of the preparing state
    QString label;   // the leg or service line shown last
    bool cancelShown = false;
    bool baseControlsLocked = false;
    bool gridAttached = true;
    bool busyCursor = false;
    int showAviDepth = 0;
    QStringList legs;   // every leg shown, "n/count label", in order
    QStringList labels; // every leg and service line label shown, in order
    QStringList log;    // one line per call made on the view, in order

    std::function<void(Chb)> onBoxChanged;
    std::function<void()> onProcessEvents;

    // Routes box changes to the plan logic's handlers, through its one table of them.
    void wire(PlanLogic& plano);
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
    void showPreparing(const QString& text) override;
    void showCancel() override;
    void showLeg(int n, int count, const QString& text) override;
    void showServiceLine(const QString& text) override;
    void showIdle() override;
    void lockBaseControls() override;
    void processEvents() override;
    void repaint() override { log << QStringLiteral("repaint"); }
    void ActiveShowAvi() override;
    void DeactiveShowAvi() override;
};
