#pragma once

#include "companies/CompanyList.h"
#include "plan/PlanRun.h"
#include "plan/PlanRunState.h"
#include "plan/PlanView.h"
#include "plan/SelectionCriteria.h"
#include "plan/WorkReport.h"
#include "rpc/TNetConnection.h"

#include <QDate>
#include <QList>
#include <QString>

// The logic of the plan screen, without widgets: the connection to the remote data module,
// the company list, the selections, the work report dataset, the flight-leg rows and the
// generation run. The screen owns one, hands it itself as the view, and its handlers
// forward to plainly named methods of the parts below (docs/naming.md).
class PlanLogic
{
public:
    explicit PlanLogic(PlanView& view);
    ~PlanLogic();

    // "Kiv33000.rdmPlanoAbast", ThrowException false; port and host set before connecting.
    TNetConnection netPlanoAbast;

    CompanyList companies;
    SelectionCriteria criteria;
    WorkReport report;
    PlanRun run;

    // The datasets, by their component names.
    ClientDataset& cdsCompanhia;
    ClientDataset& cdsVooTrecho;
    ClientDataset& cdsRelPlanoVoo;
    ClientDataset& cdsCountClasse;
    ClientDataset& cdsTrabRelatorio;

    // The connection's BeforeConnect (netPlanoAbastBeforeConnect): Port = Zelkor::WebPort(),
    // then Host = Zelkor::WebURL(), and the TLS settings.
    void configureConnection(TNetConnection* sender);

    // The boxes whose change of checked state has a handler: the type boxes sweep the
    // company list, the service boxes flip their flag, "Todas" and "Diária" govern the
    // periodicity boxes. The profile and weekday boxes have none.
    static const QList<Chb>& boxesWithHandler();
    // Runs the handler of `box` after a change of its checked state (none for a box
    // without one). The screen and the tests' fake both route their boxes through here.
    void boxChanged(Chb box);
};
