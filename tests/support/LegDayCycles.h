#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

// Planners' leg-day cycles (SetaSTP, GetRelPlanoVoo, DelReg of one leg on today's date) from
// many clients at once, each under a work key of its own from PrxCodigo, checking that every
// client reads back exactly its own leg's rows: the load of the balancer test and of
// bench/scale_bench.
class LegDayCycles
{
public:
    struct Leg
    {
        QString cia, voo, trecho;
        int rows = 0; // what one client alone reads for the leg today
    };

    // The daily legs of branch 0001 served at 127.0.0.1:`port`, with their rows; throws
    // HostError (or the connection's error) when the server does not answer.
    static QList<Leg> dailyLegs(int port);

    struct Outcome
    {
        int cycles = 0;       // cycles finished without a problem
        QStringList problems; // failed calls, rows of another leg, wrong counts
    };
    // `clients` threads, each on its own connection to 127.0.0.1:`port`, run `cycles` cycles
    // over `legs`; `done`, when given, counts the cycles finished so far (for a caller acting
    // mid-load).
    static Outcome run(int port, const QList<Leg>& legs, int clients, int cycles,
                       std::atomic<int>* done = nullptr);
};
