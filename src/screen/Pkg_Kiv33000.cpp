// The package unit of the module: its start-up and its one exported entry.
#include "screen/PlanoAbastModule.h"

namespace {
// Runs when the host loads the module: no screen exists yet.
const bool startUp = [] {
    IniciaModulo();
    return true;
}();
} // namespace

// Opens the plan screen, or brings the open one to the front in normal state. Failures
// reach the host.
extern "C" Q_DECL_EXPORT void IniProc()
{
    CriaPlanoAbast();
}
