#pragma once

#include "report/ReportContext.h"
#include "report/ReportDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

class ClientDataset;

// One class group of the dataset, found by its heading column (the definition's
// ReportClassGroups heading followed by the class code).
struct ReportClassGroup
{
    QString code;            // the class code as it ends the column names
    QString abbreviation;    // the first heading value found, else the code
    int heading = -1;        // the heading column
    QList<int> fieldIndexes; // per class column of the definition; -1 when absent
};

// One printed row: the formatted texts of the fixed columns, and for every class group the
// service lines of every class column (line k of each column is the same service).
struct ReportRow
{
    int datasetRow = -1;
    QString groupKey;                 // the group field's raw text; a change starts a group
    QString groupCaption;             // the group header text
    QStringList fixed;                // one text per fixed column
    QList<QList<QStringList>> groups; // [group][class column] -> lines
    int lineCount() const;            // the longest group's line count, at least 1
};

// The printable content of a dataset under a definition: rows in print order (the sort of
// the definition, applied to an index, never to the dataset). A row's texts are formatted
// when it is asked for and kept by nobody here, so a long plan costs one index entry per
// row; the dataset must outlive this object. Shared by the page layout and the CSV writer.
// A definition naming a field the dataset lacks is a HostError naming the field.
class ReportRows
{
public:
    ReportRows(const ReportDefinition& definition, const ClientDataset& data);

    const QList<ReportClassGroup>& classGroups() const { return m_groups; }
    qsizetype size() const { return m_order.size(); }
    const QList<int>& printOrder() const { return m_order; } // dataset rows in print order
    // The row printed at `index` (0 <= index < size()), formatted now.
    ReportRow row(qsizetype index) const;

    // The context with its blanks filled from the first printed row (the branch and date
    // columns of the definition's ReportDataColumns).
    ReportContext completed(const ReportContext& context) const;

    static QList<ReportClassGroup> findClassGroups(const ReportDefinition& definition,
                                                   const ClientDataset& data);

private:
    ReportDefinition m_definition; // a copy: its lists are shared, and callers pass temporaries
    const ClientDataset& m_data;
    QList<int> m_fixedIndexes;
    QList<int> m_captionIndexes;
    int m_groupIndex = -1;
    QList<ReportClassGroup> m_groups;
    QList<int> m_order;
};
