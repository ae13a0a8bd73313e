#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Removes stale scratch rows (PlanScratch::removeStale) every hour on a thread and connection
// of its own, for as long as it lives: a server runs for months, and rows that a killed
// client or server left would otherwise stay until the next start.
class ScratchSweeper
{
public:
    explicit ScratchSweeper(QString databaseName,
                            std::chrono::milliseconds every = std::chrono::hours(1));
    ~ScratchSweeper(); // stops the thread and waits for it
    ScratchSweeper(const ScratchSweeper&) = delete;
    ScratchSweeper& operator=(const ScratchSweeper&) = delete;

private:
    void run();

    QString m_name;
    std::chrono::milliseconds m_every;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
