#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// What the server tells systemd (Type=notify): READY=1 once its port is bound and its
// database opened, STOPPING=1 when it begins to stop, and, when the unit sets WatchdogSec=,
// WATCHDOG=1 at half the interval systemd gave (WATCHDOG_USEC) while the server serves.
// Without NOTIFY_SOCKET (not under systemd) each is a no-op.
class SystemdNotifier
{
public:
    SystemdNotifier() = default;
    ~SystemdNotifier(); // the pings end
    SystemdNotifier(const SystemdNotifier&) = delete;
    SystemdNotifier& operator=(const SystemdNotifier&) = delete;

    // `status`: the line systemctl status shows.
    void ready(const QString& status);
    void stopping();

private:
    void ping(long long intervalUs);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_watchdog;
};
