#include "screen/ScreenLifecycle.h"

#include "screen/TfrmPlanoAbast.h"
#include "widgets/BusyCursor.h"

QPointer<TfrmPlanoAbast> frmPlanoAbast;
bool boStCriado = false;
bool boPrimVez = false;
PlanSettings planSettings;

void CriaPlanoAbast()
{
    BusyCursorScope busy;
    if (!boStCriado) {
        // The host's document area owns the screen once it is shown; creating it runs
        // FormCreate, whose failure is reported while the screen stays created.
        frmPlanoAbast = new TfrmPlanoAbast(planSettings);
        frmPlanoAbast->Create();
        boStCriado = true;
    }
    frmPlanoAbast->Show();
    frmPlanoAbast->setNormalState();
}

void startModule()
{
    boStCriado = false;
}
