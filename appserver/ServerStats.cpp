#include "appserver/ServerStats.h"

#include <atomic>

namespace {
std::atomic<qint64> totalNanos{0};
std::atomic<qint64> totalCalls{0};
} // namespace

qint64 ServerStats::methodNanos()
{
    return totalNanos.load(std::memory_order_relaxed);
}

qint64 ServerStats::calls()
{
    return totalCalls.load(std::memory_order_relaxed);
}

void ServerStats::reset()
{
    totalNanos.store(0, std::memory_order_relaxed);
    totalCalls.store(0, std::memory_order_relaxed);
}

void ServerStats::record(qint64 nanos)
{
    totalNanos.fetch_add(nanos, std::memory_order_relaxed);
    totalCalls.fetch_add(1, std::memory_order_relaxed);
}
