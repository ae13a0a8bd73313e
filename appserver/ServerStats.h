#pragma once

#include <QtGlobal>

// Process-wide totals of the time spent inside the methods of the data module, so that a
// benchmark can tell server time from client and transport time.
class ServerStats
{
public:
    static qint64 methodNanos();
    static qint64 calls();
    static void reset();
    static void record(qint64 nanos); // one finished method call
};
