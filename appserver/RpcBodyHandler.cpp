#include "appserver/RpcBodyHandler.h"

#include "appserver/CallLog.h"
#include "appserver/RdmPlanoAbast.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerMetrics.h"
#include "wire/JsonRpc.h"
#include "wire/RpcError.h"

#include <QElapsedTimer>

#include <exception>
#include <optional>

using namespace Qt::Literals::StringLiterals;

// What became of one call, for the log: its method (empty: the request named none), and its
// code (0: ok) and message.
struct CallOutcome
{
    QString method;
    int code = 0;
    QString message;
};

namespace {

// The error reply; none for a notification's failed call, which is only logged (a caller
// that sends a notification asked for no reply, whatever the outcome).
QByteArray failure(CallOutcome* out, const std::optional<RequestId>& id, const QString& method,
                   int code, const QString& message, const QList<DBErrorEntry>* entries = nullptr)
{
    *out = {method, code, message};
    if (id && id->isNotification() && code != JsonRpc::InvalidRequest)
        return QByteArray();
    return JsonRpc::encodeError(id, code, message, entries);
}

void record(const CallLog& log, const CallOutcome& out, const QElapsedTimer& clock)
{
    log.counted(out.method, clock, out.code, out.message);
}

} // namespace

QByteArray RpcBodyHandler::handle(const QString& databaseFile, const QString& path,
                                  const QByteArray& body, bool overLimit, int* httpStatus,
                                  const CallLog& log)
{
    *httpStatus = 200;
    QElapsedTimer clock;
    clock.start();
    CallOutcome out;
    const auto logged = [&](QByteArray reply) {
        record(log, out, clock);
        return reply;
    };
    if (path != u'/' + RdmPlanoAbast::serverName()) {
        *httpStatus = 404;
        return logged(failure(&out, std::nullopt, QString(), JsonRpc::MethodNotFound,
                              u"Nenhum servidor com este nome."_s));
    }
    if (overLimit)
        return logged(failure(&out, std::nullopt, QString(), JsonRpc::InvalidRequest,
                              u"Pedido acima de 8 MiB."_s));

    JsonValue doc;
    try {
        doc = JsonRpc::readRequestBody(body);
    } catch (const JsonRpc::Fault& f) {
        return logged(failure(&out, f.id, QString(), f.code, f.message));
    }
    if (doc.kind() != JsonValue::Kind::Array) {
        QByteArray reply = serve(databaseFile, doc, log);
        if (reply.isEmpty())
            *httpStatus = 204; // a notification: run, and nothing to answer
        return reply;
    }
    if (doc.items().isEmpty())
        return logged(failure(&out, std::nullopt, QString(), JsonRpc::InvalidRequest,
                              u"Lote de pedidos vazio."_s));
    // A batch: its calls in order on this worker, their replies in the same order; its
    // notifications have none, and a batch of notifications only is answered with no body.
    QByteArray replies = "[";
    for (const JsonValue& item : doc.items()) {
        const QByteArray reply = serve(databaseFile, item, log);
        if (reply.isEmpty())
            continue;
        if (replies.size() > 1)
            replies.append(',');
        replies.append(reply);
    }
    if (replies.size() == 1) {
        *httpStatus = 204;
        return QByteArray();
    }
    replies.append(']');
    return replies;
}

QByteArray RpcBodyHandler::serve(const QString& databaseFile, const JsonValue& doc,
                                 const CallLog& log)
{
    QElapsedTimer clock;
    clock.start();
    CallOutcome out;
    const QByteArray reply = call(databaseFile, doc, &out);
    record(log, out, clock);
    return reply;
}

QByteArray RpcBodyHandler::call(const QString& databaseFile, const JsonValue& doc, CallOutcome* out)
{
    JsonRpc::Request request;
    try {
        request = JsonRpc::requestFrom(doc);
    } catch (const JsonRpc::Fault& f) {
        return failure(out, f.id, QString(), f.code, f.message);
    }
    try {
        const QSqlDatabase db = ServerDatabase::connection(databaseFile);
        const ServerMetrics::DatabaseInUse inUse;
        const QVariant value = RdmPlanoAbast(db).call(request.method, request.params);
        out->method = request.method;
        if (request.id.isNotification())
            return QByteArray();
        return JsonRpc::encodeResult(request.id, value, request.params, request.byRef);
    } catch (const RemoteError& e) {
        return failure(out, request.id, request.method, e.code(), e.message());
    } catch (const DBEngineError& e) {
        return failure(out, request.id, request.method, JsonRpc::ServerFailure, e.message(),
                       &e.entries());
    } catch (const HostError& e) {
        return failure(out, request.id, request.method, JsonRpc::ServerFailure, e.message());
    } catch (const std::exception&) {
        return failure(out, request.id, request.method, JsonRpc::ServerFailure,
                       u"Falha interna do servidor de aplicação."_s);
    } catch (...) {
        return failure(out, request.id, request.method, JsonRpc::ServerFailure,
                       u"Falha interna do servidor de aplicação."_s);
    }
}
