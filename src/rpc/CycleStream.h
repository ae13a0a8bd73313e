#pragma once

#include "rpc/PlannedCalls.h"
#include "wire/JsonValue.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class ClientImpl;
}

// The replies of a server-side run of a plan's leg-day cycles (CiclosPlano), read off the
// network by a thread of its own while the plan folds the leg-days already come: one JSON line
// per leg-day, queued in order. The run goes in requests of at most `legDaysPerRequest`
// leg-days, one after the other on the stream's own connection. Ending the stream early (a
// cancel, a failure) closes that connection, which stops the server after its leg-day.
class CycleStream
{
public:
    using ClientFactory = std::function<std::unique_ptr<httplib::ClientImpl>()>;
    // `lost` makes the failure of a connection that broke, from its reason.
    // `lost` makes the failure of a request that got no whole reply: from cpp-httplib's error,
    // or (error 0) from the HTTP status of a refusal (401).
    using LostConnection = std::function<std::exception_ptr(int error, int status)>;

    CycleStream(ClientFactory client, QString path, const QList<LegDayCalls>& legDays,
                LostConnection lost);
    ~CycleStream();
    CycleStream(const CycleStream&) = delete;
    CycleStream& operator=(const CycleStream&) = delete;

    enum class Next { LegDay, Unsupported };
    // The replies of the next leg-day (an array of reply objects, ids from 1 in each request);
    // Unsupported when the server does not know the run (nothing of it ran). Throws the
    // failure that ended the stream: the connection lost, or the server's refusal of the run.
    Next next(JsonValue& legDay);

    // Waits until the server's run has ended, dropping what it still sends; no further request
    // of the run goes out. A leg-day the plan makes otherwise than planned is then called on
    // its own: with the run's work key, whose rows the server's own cycles (each ending with
    // its DelReg) would otherwise remove under it.
    void drain();

    static constexpr int legDaysPerRequest = 2000;
    // Leg-days read ahead of the plan at most, and their text: the reader, and then the
    // server, wait beyond them. The connection's own buffers keep the server going meanwhile.
    static constexpr size_t maxQueued = 64;
    static constexpr qsizetype maxQueuedBytes = 1024 * 1024;

private:
    void read(ClientFactory client, QString path, QList<QByteArray> bodies,
              QList<qsizetype> counts);
    // The reader's end: a failure (null when the stream ended whole) or Unsupported.
    void finish(std::exception_ptr failure, bool unsupported);
    bool push(QByteArray line);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_lines; // the leg-days' lines, read when taken
    qsizetype m_queuedBytes = 0;
    bool m_ended = false;
    bool m_unsupported = false;
    bool m_stopping = false;
    bool m_draining = false; // drain(): lines dropped, no next request
    std::exception_ptr m_failure;
    LostConnection m_lost;
    httplib::ClientImpl* m_client = nullptr; // the reader's, to be stopped from here
    std::thread m_reader;
};
