#include "plan/PlanChangesSource.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "host/MessageService.h"
#include "plan/PlanChanges.h"
#include "plan/PlanHistory.h"
#include "plan/PlanView.h"

PlanChangesSource::PlanChangesSource(const PlanView& view, const ClientDataset& cdsCompanhia,
                                     const ClientDataset& cdsTrabRelatorio, PlanSettings settings)
    : m_view(view), m_companies(cdsCompanhia), m_plan(cdsTrabRelatorio),
      m_settings(std::move(settings))
{
    setClock(nullptr);
}

void PlanChangesSource::setClock(std::function<QDateTime()> clock)
{
    m_clock = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

void PlanChangesSource::planGenerated()
{
    ++m_generation;
    m_branch = m_view.medCdFilialText();
    m_referenceDate = m_view.depDataRefDate();
    m_criteria = PlanHistory::criteriaText(m_view, m_companies);
}

std::unique_ptr<ClientDataset> PlanChangesSource::dataset(const ClientDataset& plan) const
{
    // Any other dataset than the screen's own is a company's part of the plan (one file per
    // company): the earlier plan is narrowed to the part's companies.
    const bool part = &plan != &m_plan;
    if (!m_settings.compareWith.isEmpty()) {
        const PlanBaseline baseline =
            PlanChanges::fromFile(m_settings.compareWith, m_branch, m_referenceDate, m_criteria);
        // Said once per generation, however many files (one per company) the report makes.
        if (!baseline.warning.isEmpty() && m_warnedGeneration != m_generation) {
            m_warnedGeneration = m_generation;
            MessageService::current().showInformation(baseline.warning);
        }
        return PlanChanges::compare(plan, baseline, part);
    }
    const PlanHistory history(PlanHistory::fileIn(m_settings.historyFolder),
                              m_settings.historyPlans);
    // The current generation's own record, when an earlier output made one, is no earlier plan.
    const qint64 own = m_recordedGeneration == m_generation ? m_recordedId : 0;
    return PlanChanges::compare(
        plan, PlanChanges::fromHistory(history, m_branch, m_referenceDate, m_criteria, own), part);
}

void PlanChangesSource::afterOutput(const QString& source)
{
    // Only the plan itself is what the stations hold: a report made from it (the production
    // summary, the changes report) is no baseline for the next changes report.
    if (!source.isEmpty() || m_generation == 0 || m_recordedGeneration == m_generation)
        return;
    // The output is made: a history that cannot take the plan is told, and ends nothing.
    try {
        PlanHistory history(PlanHistory::fileIn(m_settings.historyFolder), m_settings.historyPlans);
        m_recordedId =
            history.record(m_branch, m_referenceDate, m_criteria, m_plan.toPacket(), m_clock());
        m_recordedGeneration = m_generation;
    } catch (const HostError& e) {
        MessageService::current().showInformation(e.message());
    }
}
