#pragma once

#include "dataset/ClientDataset.h"
#include "plan/LegRowWriter.h"

#include <QString>
#include <functional>

class CompanyList;
class PlanView;
class SelectionCriteria;
class TNetConnection;
class WorkReport;
struct LegRequest;

// The generation run, raised by the report engine before it takes the report's query
// parameters: checks the selections, fetches the flight legs, empties the work report
// dataset and fans each leg out over its days, with the busy panel, progress and cancel.
class PlanRun
{
public:
    PlanRun(PlanView& view, TNetConnection& netPlanoAbast, CompanyList& companies,
            SelectionCriteria& criteria, WorkReport& report);

    // The flight legs of the run: CDCIA, SGCIA, NRVOO, CDTRECHO, PERIODICIDADE.
    ClientDataset cdsVooTrecho;
    LegRowWriter rows;

    // The run (the screen's rpddPadraoBeforeGetQueryParams): returns once cdsTrabRelatorio
    // holds the plan; otherwise ends with the failure, or the silent stop of a cancel, that
    // ended the run.
    void generate();
    // "Cancelar": noticed at the start of the next leg.
    void cancel();

    // The progress position when leg n of count starts: n x 100 / count, halves to even.
    static int progress(int n, int count);

private:
    void writeLegs(const LegRequest& request);
    void fanOut(const QString& stPeriodo);
    // The days of the current leg under the mask, in the order GravaRel is called for them:
    // `day` gets each one's caption key and code.
    void forEachDay(const QString& stPeriodo,
                    const std::function<void(const QString& key, const QString& code)>& day) const;
    // Every leg-day's calls of the run, in order; the legs left on their first record.
    QList<LegDayCalls> plannedCycles(const QString& stPeriodo);
    bool repeatsPreviousRequest(const LegRequest& request) const;
    void cleanUp(bool controlsDisabled);

    PlanView& m_view;
    TNetConnection& m_net;
    CompanyList& m_companies;
    SelectionCriteria& m_criteria;
    WorkReport& m_report;
};
