#pragma once

#include "base/HostError.h"
#include "wire/JsonValue.h"
#include "wire/RequestId.h"
#include "wire/SeriesReply.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// The JSON-RPC 2.0 messages of the wire protocol (docs/protocol.md), for both ends.
namespace JsonRpc {

enum ErrorCode {
    ParseError = -32700,     // unreadable JSON
    InvalidRequest = -32600, // not a valid request, or over a limit
    MethodNotFound = -32601, // unknown method or server name
    InvalidParams = -32602,  // wrong number or types of arguments
    ServerFailure = -32000,  // failure while serving
};

// A request that cannot be served, with the error reply's code and the id to answer with.
struct Fault
{
    int code = ServerFailure;
    QString message;
    std::optional<RequestId> id; // nothing: answered with a null id
};

struct Request
{
    RequestId id; // none: a notification, run and never answered
    QString method;
    QVariantList params;
    QList<int> byRef; // 1-based positions
};

QByteArray encodeRequest(qint64 id, const QString& method, const QVariantList& params,
                         const QList<int>& byRef);

// Reads a request body: one request object, or a batch (an array of them). Throws Fault for
// unreadable JSON (ParseError: bytes that are not UTF-8 included, so no text is ever stored
// with replacement characters) or a body over a limit (InvalidRequest); the limits apply to
// the whole body, batch or not.
JsonValue readRequestBody(const QByteArray& body, const JsonLimits& limits = JsonLimits());

// The request that `doc` spells (a body, or one element of a batch); throws Fault.
Request requestFrom(const JsonValue& doc);

// Reads a body of one request; throws Fault (an array is no request here).
Request parseRequest(const QByteArray& body, const JsonLimits& limits = JsonLimits());

// A batch body: the requests' own texts in a JSON array.
QByteArray encodeBatch(const QList<QByteArray>& requests);

// The success reply: the method's value and the final value of every by-reference argument.
QByteArray encodeResult(const RequestId& id, const QVariant& value, const QVariantList& params,
                        const QList<int>& byRef);

// The failure reply; `entries` are the numbered entries of a database-engine failure.
QByteArray encodeError(const std::optional<RequestId>& id, int code, const QString& message,
                       const QList<DBErrorEntry>* entries = nullptr);

// Reads the reply to request `id`: writes the returned by-reference values into `params` and
// gives the method's value. A failure reply is thrown as DBEngineError (when it has
// entries) or RemoteError; a reply that is no valid answer as RemoteError.
QVariant parseReply(const QByteArray& body, qint64 id, QVariantList& params,
                    const QList<int>& byRef);

// The same for a reply already read (one element of a batch reply).
QVariant replyValue(const JsonValue& doc, qint64 id, QVariantList& params, const QList<int>& byRef);

// Reads the reply to a batch of by-value requests with `ids`: one reply per request, in the
// order of `ids`, matched by id (a request left unanswered gets a RemoteError). Nothing when
// the body is not an array: the server refused the batch form.
std::optional<QList<SeriesReply>> parseBatchReply(const QByteArray& body, const QList<qint64>& ids);

// The same for requests that may pass arguments by reference: each request's final arguments
// are written into its entry of `params`, at its positions in `byRefs`.
std::optional<QList<SeriesReply>> parseBatchReply(const QByteArray& body, const QList<qint64>& ids,
                                                  QList<QVariantList>& params,
                                                  const QList<QList<int>>& byRefs);

} // namespace JsonRpc
