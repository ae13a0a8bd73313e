#pragma once

#include "dataset/ClientDataset.h"
#include "plan/PlanChanges.h"

#include <QStringList>
#include <memory>

// What the tests of the changes report share: small plans written as text, an earlier plan to
// compare with, and the report's rows as text.
namespace changesfixture {

// A plan of one class group (0001, "Y") of branch 0001 on 18/12/2026, legs written
// "day/company/flight/leg: code=qty; ...".
std::unique_ptr<ClientDataset> plan(const QStringList& legs);
// Such a plan as the earlier one ("plano de teste").
PlanBaseline earlier(const QStringList& legs);
// Each row of the report as "kind flight service old new difference", trimmed.
QStringList lines(const ClientDataset& report);

} // namespace changesfixture
