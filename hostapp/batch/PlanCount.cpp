#include "batch/PlanCount.h"

#include "dataset/ClientDataset.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

PlanCount PlanCount::of(const ClientDataset& workReport)
{
    PlanCount count;
    if (!workReport.isActive())
        return count;
    count.rows = workReport.recordCount();
    const int cia = workReport.fieldIndex(u"CDCIA"_s);
    const int flight = workReport.fieldIndex(u"NRVOO"_s);
    const int leg = workReport.fieldIndex(u"CDTRECHO"_s);
    if (cia < 0 || flight < 0 || leg < 0)
        return count;
    QSet<QString> legs;
    for (int row = 0; row < count.rows; ++row)
        legs.insert(workReport.valueAt(row, cia).toString() + u'\x1f' +
                    workReport.valueAt(row, flight).toString() + u'\x1f' +
                    workReport.valueAt(row, leg).toString());
    count.legs = static_cast<int>(legs.size());
    return count;
}

QString PlanCount::text() const
{
    return u"%1 trechos, %2 linhas"_s.arg(legs).arg(rows);
}
