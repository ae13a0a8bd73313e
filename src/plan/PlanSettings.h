#pragma once

#include "plan/PlanHistory.h"

#include <QString>

// What the plan is told by its host, read once from the host's settings and handed to the
// plan by the module: where the plan history lives and how much it keeps, the plan file the
// changes report compares with, and whether the screen opens with the criteria last
// generated with.
struct PlanSettings
{
    QString historyFolder;                       // HistoricoPasta; empty: the user's data folder
    int historyPlans = PlanHistory::defaultKeep; // HistoricoPlanos: per branch and day
    QString compareWith;                         // CompararCom: a --dados file; empty: the history
    bool rememberCriteria = false;               // LembrarCriterios
    QString criteriaFile; // the user's settings file, where the screen keeps those criteria
};
