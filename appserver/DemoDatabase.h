#pragma once

#include <QDate>
#include <QString>

// Writes a demo database for the application server into `file` (replacing it): the
// schema, the host's five demo branches, a dozen fictional airlines of both kinds, their
// flights and `legs` legs (daily and weekday ones, valid from a year before to a year after
// `today`), three cabin classes plus the crew, services of every type, what each leg loads
// and passenger forecasts for some dates. Deterministic: the same arguments give the same
// data. Throws DBEngineError.
void generateDemoDatabase(const QString& file, int legs = 150,
                          const QDate& today = QDate::currentDate());
