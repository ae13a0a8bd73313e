#include "appserver/ConnectionBudget.h"

#include <algorithm>
#include <utility>

namespace {

thread_local qint64 waitedMs = 0;

} // namespace

ConnectionBudget& ConnectionBudget::instance()
{
    static ConnectionBudget budget;
    return budget;
}

ConnectionBudget::~ConnectionBudget()
{
    setLimit(0);
}

void ConnectionBudget::setLimit(int connections)
{
    std::thread ended;
    {
        const std::lock_guard lock(m_mutex);
        m_limit = std::max(0, connections);
        m_freed.notify_all();
        if (m_limit > 0 && !m_sweeping) {
            m_sweeping = true;
            m_sweeper = std::thread([this] { sweep(); });
        } else if (m_limit == 0 && m_sweeping) {
            m_sweeping = false;
            m_sweepWake.notify_all();
            ended = std::move(m_sweeper);
        }
    }
    if (ended.joinable())
        ended.join();
}

int ConnectionBudget::limit() const
{
    const std::lock_guard lock(m_mutex);
    return m_limit;
}

int ConnectionBudget::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

bool ConnectionBudget::resume(const QString& name)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_held.find(name);
    if (it == m_held.end())
        return m_limit == 0; // unbounded connections are not registered
    it->second.busy = true;
    return true;
}

ConnectionBudget::Outcome ConnectionBudget::open(const QString& name,
                                                 const std::function<bool()>& tryOpen,
                                                 const std::function<bool()>& full,
                                                 const Closer& closer)
{
    const Clock::time_point start = Clock::now();
    const Clock::time_point until = start + maxWait;
    std::unique_lock lock(m_mutex);
    if (m_limit == 0) {
        lock.unlock();
        return tryOpen() ? Outcome::Opened : Outcome::Failed;
    }
    const auto done = [&](Outcome outcome) {
        waitedMs +=
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return outcome;
    };
    m_held.erase(name); // one closed while idle: its slot is already free
    for (;;) {
        // A slot: a free one, else the place of another worker's idle connection.
        ++m_waiting;
        bool timedOut = false;
        while (int(m_held.size()) >= m_limit && !closeOneIdle(Clock::now()) && !timedOut)
            timedOut = m_freed.wait_until(lock, until) == std::cv_status::timeout;
        --m_waiting;
        if (int(m_held.size()) >= m_limit)
            return done(Outcome::NoSlot);
        m_held[name] = Held{closer};
        lock.unlock();
        const bool opened = tryOpen();
        lock.lock();
        if (opened)
            return done(Outcome::Opened);
        m_held.erase(name);
        m_freed.notify_one();
        if (!full())
            return done(Outcome::Failed);
        if (Clock::now() >= until)
            return done(Outcome::NoSlot);
        // The database is out of slots: other programs hold them. One of our own idle
        // connections makes room at once; else wait for theirs to be given back.
        if (!closeOneIdle(Clock::now())) {
            ++m_waiting;
            m_freed.wait_for(lock, retryEvery);
            --m_waiting;
        }
    }
}

void ConnectionBudget::idle(const QString& name)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_held.find(name);
    if (it == m_held.end())
        return;
    if (m_waiting > 0) {
        // Cheaper for the waiting call than closing it from its own thread later.
        it->second.closer();
        m_held.erase(it);
        m_freed.notify_one();
        return;
    }
    it->second.busy = false;
    it->second.idleSince = Clock::now();
}

void ConnectionBudget::closed(const QString& name)
{
    const std::lock_guard lock(m_mutex);
    if (m_held.erase(name) > 0)
        m_freed.notify_one();
}

qint64 ConnectionBudget::takeWaited()
{
    return std::exchange(waitedMs, 0);
}

bool ConnectionBudget::closeOneIdle(Clock::time_point idleBefore)
{
    auto oldest = m_held.end();
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (!it->second.busy && it->second.idleSince <= idleBefore &&
            (oldest == m_held.end() || it->second.idleSince < oldest->second.idleSince))
            oldest = it;
    }
    if (oldest == m_held.end())
        return false;
    oldest->second.closer();
    m_held.erase(oldest);
    m_freed.notify_one();
    return true;
}

// Gives back connections idle past idleReturn: a server without calls holds none that
// another server of the same database could use.
void ConnectionBudget::sweep()
{
    std::unique_lock lock(m_mutex);
    while (m_sweeping) {
        m_sweepWake.wait_for(lock, idleReturn / 2);
        while (m_sweeping && closeOneIdle(Clock::now() - idleReturn)) {
        }
    }
}
