#include "appserver/SystemdNotifier.h"

#include <systemd/sd-daemon.h>

#include <chrono>

SystemdNotifier::~SystemdNotifier()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

void SystemdNotifier::ready(const QString& status)
{
    const QByteArray text = "READY=1\nSTATUS=" + status.toUtf8();
    sd_notify(0, text.constData());
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0 && !m_watchdog.joinable())
        m_watchdog = std::thread([this, usec] { ping((long long)(usec / 2)); });
}

void SystemdNotifier::stopping()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true; // a stopping server may take longer than the watchdog allows
    }
    m_wake.notify_all();
    sd_notify(0, "STOPPING=1");
}

void SystemdNotifier::ping(long long intervalUs)
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        sd_notify(0, "WATCHDOG=1");
        lock.lock();
        m_wake.wait_for(lock, std::chrono::microseconds(intervalUs), [this] { return m_stopping; });
    }
}
