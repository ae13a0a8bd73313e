#pragma once

#include <QDate>
#include <QString>

// Writes a demo database for the application server into `name`: a SQLite file (replaced),
// or an empty PostgreSQL database (postgresql://..., filled in one transaction; a database
// holding rows is refused with a HostError). The schema, the host's five demo branches, a
// dozen fictional airlines of both kinds, their flights and `legs` legs (daily and weekday
// ones, valid from a year before to a year after `today`), three cabin classes plus the crew,
// services of every type, what each leg loads and passenger forecasts for some dates.
// Deterministic: the same arguments give the same data. Throws DBEngineError.
void generateDemoDatabase(const QString& name, int legs = 150,
                          const QDate& today = QDate::currentDate());
