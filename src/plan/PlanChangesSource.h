#pragma once

#include "plan/PlanSettings.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class ClientDataset;
class PlanView;

// The plan screen's side of the plan history: it notes for which branch, day and selection
// each plan was generated, records a plan in the history once the plan report itself has
// been printed or saved (once per generation, however many outputs it has; never for a
// report made from the plan, such as the production summary or the changes report), and
// makes the dataset of the changes report (source "alteracoesPlano") against the history
// or, when the host names one, a plan file.
// Where the history lives, how much it keeps and the file to compare with are the plan's
// settings, given by the screen.
class PlanChangesSource
{
public:
    PlanChangesSource(const PlanView& view, const ClientDataset& cdsCompanhia,
                      const ClientDataset& cdsTrabRelatorio, PlanSettings settings = {});

    // A run has generated the plan: its branch, day and selection are read now.
    void planGenerated();
    // Whether a plan was generated, and for what.
    bool generated() const { return m_generation > 0; }
    QString branch() const { return m_branch; }
    QDate referenceDate() const { return m_referenceDate; }
    QString criteria() const { return m_criteria; }
    // The source's name ("dados" in a report definition).
    static QString name() { return QStringLiteral("alteracoesPlano"); }
    // The changes dataset of `plan`.
    std::unique_ptr<ClientDataset> dataset(const ClientDataset& plan) const;
    // The engine's AfterOutput: the report named by `source` (its "dados"; empty for the plan
    // itself) was written. A history that cannot take the plan is told as information: the
    // output stands.
    void afterOutput(const QString& source);

    // The recording time; the system clock unless a test replaces it.
    void setClock(std::function<QDateTime()> clock);

private:
    const PlanView& m_view;
    const ClientDataset& m_companies;
    const ClientDataset& m_plan;
    std::function<QDateTime()> m_clock;
    PlanSettings m_settings;

    // What the current generation was made for.
    int m_generation = 0;
    QString m_branch;
    QDate m_referenceDate;
    QString m_criteria;
    // The generation last recorded and its id in the history.
    int m_recordedGeneration = 0;
    qint64 m_recordedId = 0;
    // The generation whose comparison warning (a plan file of unknown criteria) was shown.
    mutable int m_warnedGeneration = 0;
};
