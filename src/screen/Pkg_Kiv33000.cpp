// The package unit of the module: its start-up and its exported entries.
#include "screen/PlanScreenDriver.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"

#include <type_traits>

namespace {
// Runs when the host loads the module: no screen exists yet.
const bool startUp = [] {
    startModule();
    return true;
}();
} // namespace

// Opens the plan screen, or brings the open one to the front in normal state. Failures
// reach the host.
extern "C" Q_DECL_EXPORT void IniProc()
{
    CriaPlanoAbast();
}

// The host's plan settings, for the screens opened from now on.
extern "C" Q_DECL_EXPORT void SetPlanSettings(const PlanSettings* settings)
{
    planSettings = settings ? *settings : PlanSettings();
}

// The open plan screen's controls for a host that works it as a user would (its batch
// mode); null without an open screen. The caller owns the driver.
extern "C" Q_DECL_EXPORT PlanScreenDriver* DriverPlanoAbast()
{
    return frmPlanoAbast ? frmPlanoAbast->driver().release() : nullptr;
}

static_assert(std::is_same_v<decltype(&SetPlanSettings), PlanSettingsEntry>);
