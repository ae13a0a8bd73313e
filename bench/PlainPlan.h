#pragma once

#include "host/TMessages.h"
#include "plan/PlanLogic.h"

#include <QDate>
#include <QHash>

// One plan as the screen makes it, on a view without widgets: first activation, every company
// of the branch picked, then the generation run. The view holds the start-up boxes (every
// type, profile and service, all weekdays), the branch, the date and the message table, and
// draws nothing.
class PlainPlan
{
public:
    PlainPlan(const QString& branch, const QDate& date);
    void run();

    class View : public PlanView
    {
    public:
        View(const QString& branch, const QDate& date);
        bool checked(Chb box) const override { return m_checked.value(box); }
        void setChecked(Chb box, bool on) override { m_checked[box] = on; }
        bool enabled(Chb) const override { return true; }
        void setEnabled(Chb, bool) override {}
        int tag(Chb box) const override { return m_tags.value(box); }
        void setTag(Chb box, int value) override { m_tags[box] = value; }
        QString medCdFilialText() const override { return m_branch; }
        void dtsCompanhiaDetach() override {}
        void dtsCompanhiaAttach() override {}
        void dbgCompanhiaRefresh() override {}
        QString dbgCompanhiaSelectedField() const override { return QStringLiteral("IDCHECK"); }
        void setBusyCursor(bool) override {}
        QDate depDataRefDate() const override { return m_date; }
        const TMessages& msgPadrao() const override { return m_messages; }
        void showPreparing(const QString&) override {}
        void showCancel() override {}
        void showLeg(int, int, const QString& label) override { m_lblVoo = label; }
        void showServiceLine(const QString& label) override { m_lblVoo = label; }
        void showIdle() override {}
        void lockBaseControls() override {}
        void processEvents() override {}
        void repaint() override {}
        void ActiveShowAvi() override {}
        void DeactiveShowAvi() override {}

    private:
        QString m_branch;
        QDate m_date;
        TMessages m_messages;
        QHash<Chb, bool> m_checked;
        QHash<Chb, int> m_tags;
        QString m_lblVoo;
    };

    View view;
    PlanLogic plano{view};
};
