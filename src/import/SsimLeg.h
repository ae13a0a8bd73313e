#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// One flight leg record (type 3) of an airline schedule in IATA's Standard Schedules
// Information format, Chapter 7, as the importer needs it: fields read from their fixed
// columns, trimmed, dates and times converted, nothing of our own schema decided here.
struct SsimLeg
{
    qint64 recordNumber = 0; // the record serial number (columns 195-200)
    qint64 line = 0;         // the record's line in the file (zero-filled records counted)
    QString airline;         // airline designator, e.g. "G3"
    QString flightNumber;    // the flight number's digits without leading zeros: "0012" is "12"
    int itineraryVariation = 0;
    int legSequence = 0;
    QString serviceType; // one letter, "J" scheduled passenger, ...
    QDate periodFrom;    // period of operation
    QDate periodTo;      // an open end ("00XXX00") is QDate()
    // Seven characters, Monday first: "1" .. "7" on a day flown, blank on a day not flown
    // (SsimDays::periodicity gives our Sunday-first form).
    QString daysOfOperation;
    QString departureStation;   // IATA airport code
    QTime departureTime;        // passenger scheduled time of departure, local
    QString departureUtcOffset; // "+0300", "-0300" as written
    QString arrivalStation;
    QTime arrivalTime; // passenger scheduled time of arrival, local
    QString arrivalUtcOffset;
    QString aircraftType; // IATA aircraft type code, e.g. "320"
};

// The carrier record (type 2) that the legs after it belong to.
struct SsimCarrier
{
    qint64 recordNumber = 0;
    qint64 line = 0;
    QString airline;
    QChar timeMode;   // 'L': the legs' times are local; 'U': they are UTC
    QDate periodFrom; // the schedule's validity
    QDate periodTo;
    QDate creationDate;
};
