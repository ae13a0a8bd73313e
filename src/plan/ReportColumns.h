#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <utility>

class ClientDataset;

// The columns of the work report dataset: the names of each class group's five columns, the
// class groups a dataset holds, and the positions of one table's columns, found by name once
// for the life of its layout (finding a column by name costs more than the write it serves).
// A column that the table lacks fails with an error that names it (e.g. a plan row of a class
// without group).
class ReportColumns
{
public:
    // The five columns of the class group of `classCode`: the heading, which holds the class
    // abbreviation, then the service fields. An empty code gives the prefixes themselves.
    struct GroupNames
    {
        QString heading, serviceCode, description, quantity, cycle;
    };
    static GroupNames namesOf(const QString& classCode);

    // One class group of a dataset, in column order: its code, its abbreviation (the first
    // heading value found, else the code) and the position of each column (-1 when absent).
    struct ClassGroup
    {
        QString code, abbreviation;
        int heading = -1, serviceCode = -1, description = -1, quantity = -1, cycle = -1;
    };
    static QList<ClassGroup> classGroups(const ClientDataset& data);

    // The columns a report reads beside the ones it prints: the branch, the reference date,
    // the company's code and abbreviation, the prefix of the quantity columns, and a leg's
    // values (company, its name, flight, leg, base, take-off, landing, equipment, passengers,
    // days, date) for a line per service.
    struct DataNames
    {
        QString branch, referenceDate, companyCode, companyAbbreviation, quantityPrefix;
        QStringList legs;
    };
    static DataNames dataNames();

    explicit ReportColumns(const ClientDataset& table);

    // The table was laid out again: every position is found anew.
    void reset();

    int column(const QString& name);

    // The seventeen fixed columns but NRSEQSERV, which is never written.
    struct Fixed
    {
        int indPeriodo, cdCia, nrVoo, cdTrecho, cdPeriodo, dsPeriodo, dtRef, dtPrev, sgCia, nmCia,
            hrPouso, hrDecol, sgEquip, qtTotPax, sgTrecho, cdFilial;
    };
    const Fixed& fixed();

    // The service columns of the group of code g: CDSERV, DSSERV, QTPAXSERV, IDCICLO.
    const std::array<int, 4>& group(const QString& g);

    // The heading column SGCLASERV of each class of `classes` with the class's stored
    // SGCLASSE, for the class list of the given generation (see WorkReport).
    const QList<std::pair<int, QVariant>>& headings(ClientDataset& classes, int generation);

private:
    const ClientDataset& m_table;
    QHash<QString, int> m_columns;
    bool m_hasFixed = false;
    Fixed m_fixed{};
    QHash<QString, std::array<int, 4>> m_groups;
    QList<std::pair<int, QVariant>> m_headings;
    int m_headingsGeneration = -1;
};
