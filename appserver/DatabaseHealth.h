#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Whether the server's database answers now: a trivial query on a connection of its own, on a
// thread of its own, so that a database that hangs (a stopped host, a full disk) makes the
// answer "no" after a bound instead of holding the caller, and the check never waits for one of
// the workers' connections (ConnectionBudget) nor takes one from them. Checks asked while one
// runs share the next one; the thread starts at the first check and its connection is opened
// again after a failure.
class DatabaseHealth
{
public:
    // The bound of GET /saude: below haproxy's `timeout check` of 2 s in docs/deploy/haproxy.cfg.
    static constexpr std::chrono::milliseconds answerWithin{1000};

    explicit DatabaseHealth(QString databaseName);
    ~DatabaseHealth(); // waits for a query under way
    DatabaseHealth(const DatabaseHealth&) = delete;
    DatabaseHealth& operator=(const DatabaseHealth&) = delete;

    // True when a query begun after this call answered within `bound`.
    bool check(std::chrono::milliseconds bound);

private:
    void run();
    bool probe(); // on the thread

    QString m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    quint64 m_wanted = 0;   // the number of the last query asked for
    quint64 m_started = 0;  // ... begun
    quint64 m_finished = 0; // ... answered (or failed)
    bool m_answered = false;
    bool m_stopping = false;
    std::thread m_thread;
};
