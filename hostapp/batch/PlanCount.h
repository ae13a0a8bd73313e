#pragma once

#include <QString>

class ClientDataset;

// How much plan a run wrote into the work report dataset: its rows and its legs (a company,
// flight and leg code, whatever the days it appears on). `kivhost batch` prints them after
// a run so that a script needs not read the --dados file for them.
struct PlanCount
{
    int legs = 0;
    int rows = 0;

    static PlanCount of(const ClientDataset& workReport);
    // "302 trechos, 550 linhas"
    QString text() const;
};
