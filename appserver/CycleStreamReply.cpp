#include "appserver/CycleStreamReply.h"

#include "appserver/CallLog.h"
#include "wire/GzipStream.h"
#include "appserver/PlanCycles.h"
#include "wire/JsonRpc.h"

#include <httplib.h>

#include <memory>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Whether the client has closed its side: a run nobody reads stops at once.
bool clientGone(int socket)
{
    pollfd p{socket, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) != 1)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char byte;
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

struct Run
{
    std::unique_ptr<PlanCycles> cycles;
    std::unique_ptr<GzipStream> gzip;
    int socket = -1;
    std::function<bool()> sendNow;
    std::shared_ptr<const std::atomic<bool>> stopping;
    bool finished = false;

    ~Run()
    {
        if (cycles && !finished)
            cycles->abandon();
    }
};

} // namespace

bool CycleStreamReply::start(const QString& databaseFile, const QByteArray& body,
                             const CallLog& log, bool gzip, int socket,
                             std::function<bool()> sendNow,
                             std::shared_ptr<const std::atomic<bool>> stopping,
                             httplib::Response& res)
{
    auto run = std::make_shared<Run>();
    try {
        const JsonRpc::Request request = JsonRpc::parseRequest(body);
        if (request.method != PlanCycles::methodName() || request.id.isNotification())
            return false;
        run->cycles = std::make_unique<PlanCycles>(databaseFile, request, log);
    } catch (const JsonRpc::Fault&) {
        return false; // answered as any other request: the usual reply says what is wrong
    }
    if (gzip) {
        run->gzip = std::make_unique<GzipStream>();
        res.set_header("Content-Encoding", "gzip");
    }
    run->socket = socket;
    run->sendNow = std::move(sendNow);
    run->stopping = std::move(stopping);
    res.status = 200;
    res.set_chunked_content_provider(
        "application/json; charset=utf-8", [run](size_t, httplib::DataSink& sink) {
            if (clientGone(run->socket))
                return false;
            QByteArray line;
            // A server told to stop ends the run with a failure the plan reports, rather
            // than keep its shutdown waiting for the rest of a long plan.
            const bool more = run->stopping && run->stopping->load() ? run->cycles->interrupt(line)
                                                                     : run->cycles->next(line);
            if (!more) {
                if (run->gzip) {
                    const QByteArray end = run->gzip->finish();
                    if (!sink.write(end.constData(), size_t(end.size())))
                        return false;
                }
                run->finished = true;
                sink.done();
                return true;
            }
            if (run->gzip)
                line = run->gzip->add(line);
            // Each leg-day leaves now: the client draws it as soon as it can.
            return sink.write(line.constData(), size_t(line.size())) && run->sendNow();
        });
    return true;
}
