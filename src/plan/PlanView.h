#pragma once

#include "companies/CompanyListView.h"

#include <QDate>
#include <QString>

class TMessages;

// The plan screen as the plan logic sees it: besides the company list's needs, the
// reference date, the message table, the busy panel in the states a run goes through, the
// two base-screen controls that a run locks, event dispatch, repaint and the shared wait
// animation. The plan says what the run is doing; the screen decides how that looks (the
// panel's size, which of its controls show, the pace of its redraws). The screen
// TfrmPlanoAbast implements it; tests use a plain fake.
class PlanView : public CompanyListView
{
public:
    // depDataRef.GetDate: the reference date, without a time of day.
    virtual QDate depDataRefDate() const = 0;
    // The screen's message table msgPadrao.
    virtual const TMessages& msgPadrao() const = 0;

    // --- The busy panel: each state is on the screen when the call returns, but for the
    // cancel button, drawn with the next leg, and the service lines, drawn at the display's
    // pace because a leg writes many of them ---

    // Preparing: the run checks the selections and fetches the legs; the panel shows the
    // running animation and `caption`, without a leg or the progress.
    virtual void showPreparing(const QString& caption) = 0;
    // "Cancelar" within reach, from the start of each leg on (it stays so for later runs);
    // drawn with the leg that follows.
    virtual void showCancel() = 0;
    // At leg n of count: the leg's label (company abbreviation and flight number) and the
    // progress of the run, the whole panel in view; on the screen as the leg's rows are asked for.
    virtual void showLeg(int n, int count, const QString& label) = 0;
    // A service line of the current leg being written: the label shows it.
    virtual void showServiceLine(const QString& label) = 0;
    // Idle again, whatever the outcome: the panel hidden, its animation stopped, the leg
    // label hidden and the base-screen controls unlocked.
    virtual void showIdle() = 0;

    // The two controls of the base report screen that a run locks until it is idle again.
    virtual void lockBaseControls() = 0;

    // Dispatch the pending user events (a click on "Cancelar" is handled here).
    virtual void processEvents() = 0;
    // Redraw the screen at once.
    virtual void repaint() = 0;

    // The host's shared wait animation, always paired.
    virtual void ActiveShowAvi() = 0;
    virtual void DeactiveShowAvi() = 0;
};
