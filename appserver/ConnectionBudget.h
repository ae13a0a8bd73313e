#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

// The database connections this server holds at once, when the database allows fewer than it
// has workers (PostgreSQL's max_connections shared by several servers). A worker keeps its
// connection between calls, as long as nobody needs it: a call that finds the budget spent
// closes the connection of an idle worker and takes its place, a call that the database
// refuses for want of slots (other servers hold them) tries again, and connections idle for a
// while are given back, so that servers sharing one database pass the slots among them. A call
// waits at most maxWait for its connection, and the time it waited goes into the access log.
//
// Connections are registered by name (one per worker thread); the workers say when a call
// begins on theirs (resume) and when it ends (idle).
class ConnectionBudget
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds maxWait{30000};
    static constexpr std::chrono::milliseconds idleReturn{2000}; // idle longer: given back
    static constexpr std::chrono::milliseconds retryEvery{50};   // the database refused: again

    // Closes a worker's idle connection from another thread: forgets its prepared statements
    // (deallocated on the session) and closes the session.
    using Closer = std::function<void()>;

    static ConnectionBudget& instance();

    // The bound from now on, and the sweep of idle connections while it holds; 0: none (no
    // waiting, no sweep: SQLite, the embedded server). Give 0 before the program ends.
    void setLimit(int connections);
    int limit() const;
    // Calls waiting for a connection now (the server's metrics).
    int waiting() const;

    // Before a call on the open connection `name`: false when it was closed while idle (then
    // open() it again).
    bool resume(const QString& name);
    enum class Outcome { Opened, Failed, NoSlot };
    // Opens `name` within the budget: `tryOpen` once a slot is free, again while it fails with
    // the database out of slots (`full` says so), until maxWait. Failed: tryOpen's own failure;
    // NoSlot: maxWait passed with every slot busy.
    Outcome open(const QString& name, const std::function<bool()>& tryOpen,
                 const std::function<bool()>& full, const Closer& closer);
    // The call on `name` is done: the connection is idle (closed at once when a call waits).
    void idle(const QString& name);
    // `name` was closed by its own thread (thread end, dropped): its slot is free.
    void closed(const QString& name);

    // Milliseconds the calling thread waited for a connection since it last asked.
    static qint64 takeWaited();

private:
    ConnectionBudget() = default;
    ~ConnectionBudget();

    struct Held
    {
        Closer closer;
        bool busy = true;
        Clock::time_point idleSince;
    };

    bool closeOneIdle(Clock::time_point idleBefore); // under m_mutex
    void sweep();

    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_limit = 0;
    int m_waiting = 0;
    std::map<QString, Held> m_held;
    std::thread m_sweeper;
    bool m_sweeping = false;
    std::condition_variable m_sweepWake;
};
