#pragma once

#include "base/DataPacket.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class ClientDataset;
class PlanHistory;

// What a plan is compared with: nothing, an earlier plan of other criteria or of another
// branch or day (not compared), or an earlier plan's work report rows.
struct PlanBaseline
{
    enum class Kind { None, OtherCriteria, OtherPlan, Plan };
    Kind kind = Kind::None;
    QString origin; // how the report names it: "plano gravado em ..."
    QStringList
        differingCriteria;     // OtherCriteria, OtherPlan: the parts of the selection that differ
    QStringList differingPlan; // OtherPlan: "de outra filial (0002)", ...
    DataPacket rows;           // Plan: its work report rows
    QString warning;           // to tell the user once, beside the report (empty: none)
};

// The report "Alterações do Plano" (source "alteracoesPlano"): the plan just generated
// against an earlier one of the same branch, day and selection, leg by leg (the key
// INDPERIODO, CDCIA, NRVOO, CDTRECHO, letter case ignored) and service by service (class
// and service code): legs added and removed, services added and removed, quantities changed
// with the old and new texts and their difference. One row per change, in the plan's printed
// order (day, company, flight, leg; a removed leg where it stood); a single row with a
// sentence when nothing changed, when there is no earlier plan, or when the earlier one was
// made with other criteria. Quantities are read back as numbers whichever decimal separator
// the plan was written with; a text that is no number compares as text, with no difference.
class PlanChanges
{
public:
    // The last plan of the history for the branch, day and criteria (leaving out the plan of
    // id `except`, the current generation's own record); else a plan of other criteria
    // (not compared); else none.
    static PlanBaseline fromHistory(const PlanHistory& history, const QString& branch,
                                    const QDate& referenceDate, const QString& criteria,
                                    qint64 except = 0);
    // A plan written by `kivhost batch --dados` (a HostError when it is none), for a plan of
    // the branch, day and criteria given: one of another branch or day (as its header says,
    // else its rows), or of other criteria, is not compared; one that does not say its
    // criteria (written by an older kivhost) is compared, with a warning saying so.
    static PlanBaseline fromFile(const QString& file, const QString& branch,
                                 const QDate& referenceDate, const QString& criteria);

    // The dataset of the report. When `plan` holds only part of the plan (one company's
    // pages), the earlier plan is narrowed alike: through the plan's filter while it is
    // filtered, else to the companies `plan` has when `planCompaniesOnly` is set. An empty
    // plan against an earlier one with legs lists every leg removed.
    static std::unique_ptr<ClientDataset> compare(const ClientDataset& plan,
                                                  const PlanBaseline& baseline,
                                                  bool planCompaniesOnly = false);

    // The columns of that dataset, in order.
    static QList<FieldDef> columns();

    // The kinds of change, as the column DSALTERACAO shows them.
    static QString legAdded() { return QStringLiteral("Trecho incluído"); }
    static QString legRemoved() { return QStringLiteral("Trecho excluído"); }
    static QString serviceAdded() { return QStringLiteral("Serviço incluído"); }
    static QString serviceRemoved() { return QStringLiteral("Serviço excluído"); }
    static QString quantityChanged() { return QStringLiteral("Quantidade alterada"); }
};
