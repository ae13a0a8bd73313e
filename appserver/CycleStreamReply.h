#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace httplib {
struct Response;
}
class CallLog;

// The HTTP side of a server-side run (PlanCycles): the reply streamed in chunks, one JSON line
// per leg-day sent as soon as it is made (gzip, flushed line by line, when the client accepts
// it). A client that goes away ends the run after the leg-day under way.
class CycleStreamReply
{
public:
    // Makes `res` stream the run that `body` asks for, and gives true; false when the body
    // is no run (or one that cannot be run), which the usual handling then answers.
    // `sendNow` sends what the reply has gathered; `socket` is the client's connection;
    // `stopping`, once set (the server stops), ends the run after its leg-day under way.
    static bool start(const QString& databaseFile, const QByteArray& body, const CallLog& log,
                      bool gzip, int socket, std::function<bool()> sendNow,
                      std::shared_ptr<const std::atomic<bool>> stopping, httplib::Response& res);

    // Replies larger than this go compressed to a client that accepts gzip.
    static constexpr qsizetype gzipFromBytes = 4 * 1024;
};
