#pragma once

#include "report/ReportCatalog.h"

// The plan's report definition as it ships in the checkout, for the report engine's tests
// (kept apart from ReportFixture.h, whose datasets the plan's tests use without QtGui).
namespace fixture {

inline ReportDefinition shippedPlan()
{
    return ReportCatalog(QStringLiteral(KIV_SOURCE_DIR "/reports"), QStringLiteral("Kiv330"))
        .load(QStringLiteral("Plano de Abastecimento Global"));
}

} // namespace fixture
