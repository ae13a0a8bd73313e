#pragma once

#include "import/SsimLeg.h"

#include <QDate>
#include <QString>
#include <QTime>

// The legs the schedule tests write: an itinerary of a passenger service (J) flown from
// 4 January to 28 March 2027, every time at UTC-3; a test names what differs from one leg to
// another and changes the rest where its case needs it.
namespace SsimFixture {

inline SsimLeg leg(const QString& flight, int sequence, const QString& from, const QString& to,
                   const QString& days, QTime departure, QTime arrival, const QString& aircraft)
{
    using namespace Qt::Literals::StringLiterals;
    SsimLeg l;
    l.flightNumber = flight;
    l.itineraryVariation = 1;
    l.legSequence = sequence;
    l.serviceType = u"J"_s;
    l.periodFrom = QDate(2027, 1, 4);
    l.periodTo = QDate(2027, 3, 28);
    l.daysOfOperation = days;
    l.departureStation = from;
    l.departureTime = departure;
    l.departureUtcOffset = u"-0300"_s;
    l.arrivalStation = to;
    l.arrivalTime = arrival;
    l.arrivalUtcOffset = u"-0300"_s;
    l.aircraftType = aircraft;
    return l;
}

} // namespace SsimFixture
