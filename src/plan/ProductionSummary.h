#pragma once

#include "base/DataPacket.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>

class ClientDataset;

// The production kitchen's totals of a plan: for each day of the plan, each service and each
// class, how much of the service the day's legs take and on how many legs, with a total per
// service over all classes. Made from the work report dataset, whose quantities are texts
// written with the system's decimal separator (LegRowWriter): they are read back as numbers
// and added, never guessed; a text that is no number is a HostError naming the leg.
//
// Lines are sorted by day code, then service code, then class in the dataset's class order;
// the service's total line follows its class lines. A day without services has no lines.
// Cost: one pass over the plan's service lines with a hash per line, then one sort of the
// summary lines (far fewer than the plan's).
class ProductionSummary
{
public:
    // One line of the summary. The total line of a service has no class code and the class
    // abbreviation "Total"; its leg count counts a leg once however many classes it serves.
    struct Line
    {
        QString day;     // INDPERIODO: "1" daily, "2" Sunday to "8" Saturday
        QString dayName; // DSPERIODO
        QDate date;      // DTPREV
        QString service;
        QString description;
        QString classCode; // empty on the total line
        QString classAbbreviation;
        double quantity = 0;
        int legs = 0;

        bool isTotal() const { return classCode.isEmpty(); }
    };

    // Reads the work report dataset `plan` (every row, in any order).
    explicit ProductionSummary(const ClientDataset& plan);

    const QList<Line>& lines() const { return m_lines; }

    // The summary as a dataset for the report engine, one row per line with the fields
    // INDPERIODO, DSPERIODO, DTPREV, CDSERV, DSSERV, CDCLASSE, SGCLASSE, QTSERV (number),
    // QTTRECHOS (integer), and the plan's DTREF and CDFILIAL for the page header.
    DataPacket packet() const;
    std::unique_ptr<ClientDataset> dataset() const;

    // A quantity as the work report writes it: the system's decimal separator, no group
    // separator (a text in the C form is taken as well). False when it is no number.
    static bool readQuantity(const QString& text, double* value);

private:
    QList<Line> m_lines;
    QVariant m_referenceDate;
    QVariant m_branch;
};
