#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The plan of a branch and date made the plain way, as the floor of what `kivhost batch`
// costs: one set-based query over the demo tables gives every plan row of every leg and day
// (the legs of the branch's companies, the days that apply to each, the services of the
// four types with their quantities), a single pass folds them into the report rows pivoted
// by service class, and a bare PDF writer writes every cell text. The rows follow the rules
// of the server and of the plan, not the program's code, so that comparing them with the
// run's dataset checks the run as well as the bench.
class PlanReference
{
public:
    PlanReference(const QString& databaseFile, const QString& branch, const QDate& date);

    // Reads the class list and the plan rows and folds them; false (with `error`) on a
    // database failure or a plan row whose class has no column group.
    bool build(QString* error);
    // Writes every cell text of every row, one text line at a time, with a page break
    // every `rowsPerPage` rows.
    bool writePdf(const QString& file, QString* error) const;
    // The rows in the JSON of `kivhost batch --dados`, for the comparison.
    QByteArray toJson() const;

    // The legs the run walks (the branch's legs of the companies it picks); not part of
    // the timed work.
    int countLegs(QString* error) const;
    int planRowCount() const { return m_planRows; } // services over all legs and days
    int rowCount() const { return int(m_rows.size()); }

    // The printed plan's pace: a row gathers 20 to 40 service lines over its class groups,
    // and the report fits two to three such rows on an A4 landscape page (2.4 on the demos).
    static constexpr int rowsPerPage = 2;

private:
    // One report row: its cells in column order, a null text where it has no value.
    using Row = QList<QString>;

    bool readClasses(QString* error);

    QString m_databaseFile;
    QString m_branch;
    QDate m_date;
    QStringList m_columns;
    QStringList m_classCodes;    // in column order; class k's group starts at column 5 k
    QStringList m_classHeadings; // SGCLASERV of each class
    QList<Row> m_rows;
    int m_planRows = 0;
};
