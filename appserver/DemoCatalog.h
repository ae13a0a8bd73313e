#pragma once

#include <QList>
#include <QString>

// The fixed reference data of the demo database: branches (the host's demo branches),
// fictional airlines, aircraft, service classes, cycles and the service catalogue.
namespace DemoCatalog {

struct Branch
{
    QString code, name, base;
};
struct Airline
{
    QString code, abbreviation, name;
    bool national;
};
struct Aircraft
{
    QString code, abbreviation, name;
};
struct ServiceClass
{
    QString code, kind, abbreviation, name;
};
struct Cycle
{
    QString code, indicator, name;
};
struct Service
{
    QString code, description, type;
};

const QList<Branch>& branches();
QList<Airline> airlines();
const QList<Aircraft>& aircraft(); // the first three are narrow-bodied
QList<ServiceClass> classes();
const QList<Cycle>& cycles();
QList<Service> services(); // of types 1, 2, 3 and 5, some described in more than 25 characters

} // namespace DemoCatalog
