#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Values of the page header that come from the caller rather than the data. Empty values
// fall back to the data: the branch code and the reference date to the columns the
// definition's ReportDataColumns names, in the first printed row.
struct ReportContext
{
    QString branchCode;
    QString branchName;
    QDate referenceDate;
    QDateTime printedAt; // the caller's clock; an invalid value prints no time
};
