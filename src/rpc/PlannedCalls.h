#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// One call as the plan would make it: its method, positional arguments and the 1-based
// positions passed by reference.
struct PlannedCall
{
    QString method;
    QVariantList params;
    QList<int> byRef;

    bool operator==(const PlannedCall&) const = default;
};

// The calls of one leg-day's cycle, known before the run starts: SetaSTP, GetRelPlanoVoo, the
// argument list of every GetCountClasse (one per plan row, their number known only from the
// rows) and DelReg.
struct LegDayCalls
{
    PlannedCall seta;
    PlannedCall rel;
    QVariantList classes;
    PlannedCall del;
};
