/*
 * Finds the columns whose names begin with a prefix, ignoring case, and labels each by its first
 * non-blank value, or by the rest of its name when it has none.
 */
#include "dataset/ColumnGroups.h"

#include "dataset/ClientDataset.h"

QList<ColumnGroup> ColumnGroups::find(const ClientDataset& data, const QString& headingPrefix)
{
    QList<ColumnGroup> out;
    // Every name starts with an empty prefix, so it would match all columns.
    if (headingPrefix.isEmpty())
        return out;
    const QList<FieldDef>& defs = data.fieldDefs();
    for (int f = 0; f < defs.size(); ++f) {
        if (!defs[f].name.startsWith(headingPrefix, Qt::CaseInsensitive))
            continue;
        ColumnGroup g;
        g.code = defs[f].name.mid(headingPrefix.size());
        g.heading = f;
        for (int row = 0, n = data.recordCount(); row < n && g.abbreviation.isEmpty(); ++row)
            g.abbreviation = data.valueAt(row, f).toString().trimmed();
        if (g.abbreviation.isEmpty())
            g.abbreviation = g.code;
        out << g;
    }
    return out;
}
