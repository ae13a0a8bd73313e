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
    QString airline;         // airline designator, e.g. "G3"
    QString flightNumber;    // flight number without leading zeros kept as written, e.g. "1234"
    int itineraryVariation = 0;
    int legSequence = 0;
    QString serviceType; // one letter, "J" scheduled passenger, ...
    QDate periodFrom;    // period of operation
    QDate periodTo;      // an open end ("00XXX00") is QDate()
    QString
        daysOfOperation; // seven characters, Monday first: "1" .. "7" or blank on days not flown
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
    QString airline;
    QDate periodFrom; // the schedule's validity
    QDate periodTo;
    QDate creationDate;
};
