#pragma once

#include "companies/CompanyListView.h"

#include <QDate>
#include <QString>

class TMessages;

// The plan screen as the plan logic sees it: besides the company list's needs, the
// reference date, the message table, the busy panel with its progress bar and cancel
// button, the two base-screen controls that a run locks, event dispatch, repaint and the
// shared wait animation. The screen TfrmPlanoAbast implements it; tests use a plain fake.
class PlanoAbastView : public CompanyListView
{
public:
    // depDataRef.GetDate: the reference date, without a time of day.
    virtual QDate depDataRefDate() const = 0;
    // The screen's message table msgPadrao.
    virtual const TMessages& msgPadrao() const = 0;

    // Busy panel panAnim and its controls.
    virtual void setPanAnimVisible(bool visible) = 0;
    virtual void setPanAnimHeight(int height) = 0;
    virtual void setAnmAnimActive(bool active) = 0; // anmAnim started / stopped
    virtual void setLblAnimText(const QString& text) = 0;
    virtual void setLblVooText(const QString& text) = 0;
    virtual void setLblVooVisible(bool visible) = 0;
    virtual void setSbtCancelPVVisible(bool visible) = 0;
    virtual void setPgbAgrupServPosition(int position) = 0; // 0 to 100

    // The two controls of the base report screen that a generation run disables.
    virtual void setBaseControlsEnabled(bool enabled) = 0;

    // Dispatch the pending user events (a click on "Cancelar" is handled here).
    virtual void processEvents() = 0;
    // Redraw the screen at once.
    virtual void repaint() = 0;

    // The host's shared wait animation, always paired.
    virtual void ActiveShowAvi() = 0;
    virtual void DeactiveShowAvi() = 0;
};
