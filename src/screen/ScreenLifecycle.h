#pragma once

#include "plan/PlanSettings.h"

#include <QPointer>

class TfrmPlanoAbast;

// Module state of the screen's lifecycle, one copy for the loaded module, kept across screens.
//
// frmPlanoAbast: the screen created by the entry (null once it is released).
extern QPointer<TfrmPlanoAbast> frmPlanoAbast;
// boStCriado: a screen exists; set when the entry has created it, cleared when it closes.
extern bool boStCriado;
// boPrimVez: the first-activation work of the current screen is pending; set at the end of a
// successful creation, cleared at the end of a successful first activation.
extern bool boPrimVez;

// planSettings: the plan's settings, as the host handed them (SetPlanSettings) before the
// first screen; each screen is created with them.
extern PlanSettings planSettings;
// The exported entry through which the host hands them over, before it calls IniProc.
inline constexpr char planSettingsEntryName[] = "SetPlanSettings";
using PlanSettingsEntry = void (*)(const PlanSettings*);

// The entry's work: creates the screen on the first call (and after a close), then shows it
// in front, in normal window state, with the busy cursor meanwhile. Failures go on to the
// caller once the cursor is back to normal.
void CriaPlanoAbast();

// The module's start-up: no screen yet.
void startModule();
