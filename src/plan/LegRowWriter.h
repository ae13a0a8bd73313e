#pragma once

#include "dataset/ClientDataset.h"
#include "rpc/PlannedCalls.h"

#include <QSet>
#include <QString>

class DBEngineError;
class PlanView;
class TNetConnection;
class WorkReport;

// Writes the report row of one flight leg for one day: has the server prepare the leg's
// plan rows (SetaSTP), fetches them (GetRelPlanoVoo), folds them class by class into the
// work report dataset and always has the server drop its scratch rows (DelReg).
class LegRowWriter
{
public:
    // `cdsVooTrecho` stands on the leg to write when GravaRel is called.
    LegRowWriter(PlanView& view, TNetConnection& netPlanoAbast, WorkReport& report,
                 const ClientDataset& cdsVooTrecho);

    // The plan rows of the last leg and day written, in the server's order.
    ClientDataset cdsRelPlanoVoo;

    // stDsPeriodo: the day's name ("Diário", "Segunda-Feira", ...); stIndPeriodo: its code,
    // "1" daily, "2" Sunday to "8" Saturday.
    void GravaRel(const QString& stDsPeriodo, const QString& stIndPeriodo);
    // The calls that GravaRel makes for the current leg and the day `stIndPeriodo`, as it
    // would make them now: what a server-side run of the plan is asked for.
    LegDayCalls cycleCalls(const QString& stIndPeriodo) const;

    // The date of the row's day: the reference date for "1", else the first date on or
    // after it that falls on the code's weekday.
    static QDate dayDate(const QDate& reference, const QString& stIndPeriodo);
    // A quantity in the general number form with the system's decimal separator.
    static QString quantityText(double value);
    static QString quantityText(double value, const QString& decimalPoint);
    // A DB-engine error's message rebuilt from its second entry on.
    static QString databaseErrorMessage(const DBEngineError& error);

private:
    // What one call writes into every row: the day, the values read from the screen at its
    // start, and the row's date as the server left it.
    struct RowDay
    {
        QString stDsPeriodo, stIndPeriodo;
        QDate reference;
        QString branch;
        double d;
    };
    void writePlanRows(const RowDay& day);

    PlanView& m_view;
    TNetConnection& m_net;
    WorkReport& m_report;
    const ClientDataset& m_cdsVooTrecho;

    // Positions of the plan-row fields that the fold reads.
    struct PlanFields
    {
        int cdCiaRelp, nrVooRel, cdTrechoRel, sgCia, nmCia, hrPousoVoo, hrDecolVoo, sgEquip,
            qtTotPax, sgBase, idClasse, cdClasseRel, cdServicoRelp, dsServico, qtAtuaProRel,
            idCiclo;
    };
    PlanFields m_planFields{};
    // One copy of each leg text that rows hold; emptied when it grows past the bound.
    QSet<QString> m_sharedTexts;
    static constexpr qsizetype maxSharedTexts = 100000;
};
