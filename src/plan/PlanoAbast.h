#pragma once

#include "companies/CompanyList.h"
#include "plan/PlanRun.h"
#include "plan/PlanoAbastState.h"
#include "plan/PlanoAbastView.h"
#include "plan/SelectionCriteria.h"
#include "plan/WorkReport.h"
#include "server/TNetConnection.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <Qt>
#include <functional>

// The logic of the plan screen, without widgets: the connection to the remote data module,
// the company list, the selections, the work report dataset, the flight-leg rows and the
// generation run. The screen owns one, hands it itself as the view, and routes its events
// to the handlers below, which keep the names of the screen's handlers.
class PlanoAbast
{
public:
    explicit PlanoAbast(PlanoAbastView& view);
    ~PlanoAbast();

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

    // Port = Zelkor::WebPort(), then Host = Zelkor::WebURL().
    void netPlanoAbastBeforeConnect(TNetConnection* sender);

    // Company list
    void AtualizaCia() { companies.AtualizaCia(); }
    void CarregaCiaFilial() { companies.CarregaCiaFilial(); }
    void FechaCia() { companies.FechaCia(); }
    void dbgCompanhiaCellClick(const QString& field) { companies.dbgCompanhiaCellClick(field); }
    void dbgCompanhiaTitleClick(const QString& field) { companies.dbgCompanhiaTitleClick(field); }
    void dbgCompanhiaKeyDown(int key, Qt::KeyboardModifiers modifiers)
    {
        companies.dbgCompanhiaKeyDown(key, modifiers);
    }
    void chbnacionalClick() { companies.chbnacionalClick(); }
    void chbinternacionalClick() { companies.chbinternacionalClick(); }

    // Selections
    Criterios ValidaCriterios() { return criteria.ValidaCriterios(); }
    void chbtodasClick() { criteria.chbtodasClick(); }
    void chbdiariaClick() { criteria.chbdiariaClick(); }
    void chbrefeicaoClick() { criteria.chbrefeicaoClick(); }
    void chbmiscelaneaClick() { criteria.chbmiscelaneaClick(); }
    void chbhandingClick() { criteria.chbhandingClick(); }
    void chbManuseioClick() { criteria.chbManuseioClick(); }

    // Work report dataset: the two pieces of the first activation
    void ObtemChaveTrab() { report.ObtemChaveTrab(); }
    void MontaTrabRelatorio() { report.MontaTrabRelatorio(); }
    void cdsCountClasseSGCLASSEGetText(ClientDataset& sender, const QString& field, QString& text,
                                       bool display)
    {
        report.cdsCountClasseSGCLASSEGetText(sender, field, text, display);
    }
    QDateTime& dtTrab() { return report.dtTrab; }
    QString& stCodTrab() { return report.stCodTrab; }

    // Flight-leg rows and the generation run
    void GravaRel(const QString& stDsPeriodo, const QString& stIndPeriodo)
    {
        run.rows.GravaRel(stDsPeriodo, stIndPeriodo);
    }
    void rpddPadraoBeforeGetQueryParams(QVariantList& params, bool& flag)
    {
        run.rpddPadraoBeforeGetQueryParams(params, flag);
    }
    void sbtCancelPVClick() { run.sbtCancelPVClick(); }

    // Today's date for the work key; the system date unless a test replaces it.
    void setToday(std::function<QDate()> today) { report.setToday(std::move(today)); }

    // Calls the handler of a box whose checked state changed (the service boxes flip their
    // flag, "Todas" and "Diária" govern the periodicity boxes, the type boxes sweep);
    // the weekday, profile boxes have none.
    void checkBoxClick(Chb box);
};
