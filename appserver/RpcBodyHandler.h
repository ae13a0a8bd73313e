#pragma once

#include <QByteArray>
#include <QString>

class CallLog;
class JsonValue;
struct CallOutcome;

// The JSON-RPC side of one request body posted to the server: the request, or a batch of them,
// read, each call run on the worker's database connection through the data module, each said
// to the log and counted in the metrics, and the reply (or the batch's replies) encoded. The
// HTTP side (heads, token, framing, streams) is HttpRpcServer's.
class RpcBodyHandler
{
public:
    // See HttpRpcServer::handle.
    static QByteArray handle(const QString& databaseFile, const QString& path,
                             const QByteArray& body, bool overLimit, int* httpStatus,
                             const CallLog& log);

private:
    // The reply to one request read from the body (the body itself, or an element of a batch).
    static QByteArray serve(const QString& databaseFile, const JsonValue& doc, const CallLog& log);
    static QByteArray call(const QString& databaseFile, const JsonValue& doc, CallOutcome* out);
};
