#pragma once

#include "import/ImportProblem.h"
#include "import/SsimLeg.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>

class StagingArea;

// An airline's schedule (SSIM legs) turned into our flights and the legs our branches supply:
// - VOO: CDCIA is the company whose SGCIA is the airline designator; NRVOO the flight number
//   without leading zeros (as the reader gives it); HRDECOLVOO the first leg's departure,
//   HRPOUSOVOO the last leg's arrival (HHMM, local times as the schedule gives them); CDEQUIP the
//   aircraft type whose SGEQUIP is the leg's aircraft type; IDTIPVOO "2" (extra) for service type
//   G, else "1".
// - TRECHO: the branch that supplies the leg's departure station (FILIALBASE), CDTRECHO the
//   leg sequence ("0001"), SGBASE the station, PERIODICIDADE the days of operation Sunday
//   first, validity the period of operation (an open end: the carrier's schedule end).
// A leg from a station no branch supplies is another caterer's: left out and counted. One VOO
// row cannot hold two timetables: a flight whose records disagree on times, stations or
// aircraft, or whose periods for one leg are not one continuous period with the same days, is
// refused naming both records, and nothing of that flight is imported.
class SsimImport
{
public:
    SsimImport(QSqlDatabase& db, QString fileName, int fileNumber);

    void carrier(const SsimCarrier& carrier);
    void leg(const SsimLeg& leg);

    // Maps what was read and stages the rows; problems appended.
    void stage(StagingArea& staging, QList<ImportProblem>& problems);

    qint64 legsLeftOut() const { return m_leftOut; }

private:
    struct Lookups;

    QSqlDatabase& m_db;
    QString m_fileName;
    int m_fileNumber;
    QHash<QString, SsimCarrier> m_carriers; // by airline designator
    QList<SsimLeg> m_legs;
    qint64 m_leftOut = 0;
};
