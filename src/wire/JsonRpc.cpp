#include "wire/JsonRpc.h"

#include "wire/JsonWriter.h"
#include "wire/ReplyReader.h"
#include "wire/RpcError.h"
#include "wire/WireCodec.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace JsonRpc {

namespace {

void writeHead(JsonWriter& out, const std::optional<RequestId>& id)
{
    out.raw("{\"jsonrpc\":\"2.0\",\"id\":");
    if (id)
        id->write(out);
    else
        out.null();
}

[[noreturn]] void badReply(const QString& what)
{
    throw RemoteError(InvalidRequest,
                      u"Resposta inválida do servidor de aplicação: %1"_s.arg(what));
}

} // namespace

QByteArray encodeRequest(qint64 id, const QString& method, const QVariantList& params,
                         const QList<int>& byRef)
{
    JsonWriter out;
    writeHead(out, id);
    out.raw(',');
    out.key("method");
    out.string(method);
    out.raw(",\"params\":[");
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (i)
            out.raw(',');
        WireCodec::encode(out, params[i]);
    }
    out.raw(']');
    if (!byRef.isEmpty()) {
        out.raw(",\"byref\":[");
        for (qsizetype i = 0; i < byRef.size(); ++i) {
            if (i)
                out.raw(',');
            out.integer(byRef[i]);
        }
        out.raw(']');
    }
    out.raw('}');
    return out.take();
}

JsonValue readRequestBody(const QByteArray& body, const JsonLimits& limits)
{
    if (!QByteArrayView(body).isValidUtf8())
        throw Fault{ParseError, u"JSON ilegível: bytes que não são UTF-8 válido."_s, std::nullopt};
    JsonReadResult read = readJson(body, limits);
    if (read.status == JsonReadResult::Status::Syntax)
        throw Fault{ParseError, u"JSON ilegível: %1."_s.arg(read.error), std::nullopt};
    if (read.status == JsonReadResult::Status::Limit)
        throw Fault{InvalidRequest, u"Pedido acima dos limites: %1."_s.arg(read.error),
                    std::nullopt};
    return std::move(read.value);
}

Request parseRequest(const QByteArray& body, const JsonLimits& limits)
{
    return requestFrom(readRequestBody(body, limits));
}

QByteArray encodeBatch(const QList<QByteArray>& requests)
{
    QByteArray out;
    qsizetype size = 2;
    for (const QByteArray& r : requests)
        size += r.size() + 1;
    out.reserve(size);
    out.append('[');
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (i)
            out.append(',');
        out.append(requests[i]);
    }
    out.append(']');
    return out;
}

Request requestFrom(const JsonValue& doc)
{
    if (doc.kind() != JsonValue::Kind::Object)
        throw Fault{InvalidRequest, u"O pedido não é um objeto JSON-RPC."_s, std::nullopt};

    const std::optional<RequestId> id = RequestId::fromJson(doc.member(u"id"_s));
    if (!id)
        throw Fault{InvalidRequest, u"O \"id\" do pedido não é um número nem um texto."_s,
                    std::nullopt};
    Request request;
    request.id = *id;
    const auto invalid = [&](const QString& what) {
        return Fault{InvalidRequest, what, request.id};
    };

    const JsonValue* version = doc.member(u"jsonrpc"_s);
    if (!version || version->kind() != JsonValue::Kind::String || version->toString() != u"2.0")
        throw invalid(u"O pedido não declara \"jsonrpc\":\"2.0\"."_s);
    const JsonValue* method = doc.member(u"method"_s);
    if (!method || method->kind() != JsonValue::Kind::String)
        throw invalid(u"O pedido não tem \"method\" de texto."_s);
    request.method = method->toString();

    const JsonValue* params = doc.member(u"params"_s);
    if (params && params->kind() != JsonValue::Kind::Array)
        throw invalid(u"\"params\" não é uma lista."_s);
    const JsonValue* byRef = doc.member(u"byref"_s);
    if (byRef && byRef->kind() != JsonValue::Kind::Array)
        throw invalid(u"\"byref\" não é uma lista."_s);

    if (params) {
        request.params.reserve(params->items().size());
        for (qsizetype i = 0; i < params->items().size(); ++i) {
            try {
                request.params.append(WireCodec::decode(params->items()[i]));
            } catch (const WireFormatError& e) {
                throw Fault{InvalidParams, u"Argumento %1: %2"_s.arg(i + 1).arg(e.message()),
                            request.id};
            }
        }
    }
    if (byRef) {
        QSet<int> seen;
        for (const JsonValue& p : byRef->items()) {
            if (p.kind() != JsonValue::Kind::Integer)
                throw invalid(u"\"byref\" deve listar posições inteiras."_s);
            const qint64 at = p.toInteger();
            if (at < 1 || at > request.params.size() || seen.contains(int(at)))
                throw Fault{InvalidParams, u"Posição por referência inválida: %1."_s.arg(at),
                            request.id};
            seen.insert(int(at));
            request.byRef.append(int(at));
        }
    }
    return request;
}

QByteArray encodeResult(const RequestId& id, const QVariant& value, const QVariantList& params,
                        const QList<int>& byRef)
{
    JsonWriter out;
    out.buffer().reserve(8192); // a leg's plan rows without growing the buffer
    writeHead(out, id);
    out.raw(",\"result\":{\"value\":");
    WireCodec::encode(out, value);
    if (!byRef.isEmpty()) {
        out.raw(",\"byref\":{");
        for (qsizetype i = 0; i < byRef.size(); ++i) {
            if (i)
                out.raw(',');
            out.string(QString::number(byRef[i]));
            out.raw(':');
            WireCodec::encode(out, params.value(byRef[i] - 1));
        }
        out.raw('}');
    }
    out.raw("}}");
    return out.take();
}

QByteArray encodeError(const std::optional<RequestId>& id, int code, const QString& message,
                       const QList<DBErrorEntry>* entries)
{
    JsonWriter out;
    writeHead(out, id);
    out.raw(",\"error\":{\"code\":");
    out.integer(code);
    out.raw(',');
    out.key("message");
    out.string(message);
    if (entries) {
        out.raw(",\"data\":{\"entries\":[");
        for (qsizetype i = 0; i < entries->size(); ++i) {
            if (i)
                out.raw(',');
            out.raw("{\"code\":");
            out.integer(entries->at(i).code);
            out.raw(',');
            out.key("message");
            out.string(entries->at(i).message);
            out.raw('}');
        }
        out.raw("]}");
    }
    out.raw("}}");
    return out.take();
}

namespace {

JsonLimits replyLimits()
{
    // Replies come from the server we chose; no size limit beyond the reader's depth guard.
    JsonLimits limits;
    limits.maxStringBytes = std::numeric_limits<qsizetype>::max();
    limits.maxValues = 0; // a plan of thousands of legs is one reply
    return limits;
}

} // namespace

QVariant parseReply(const QByteArray& body, qint64 id, QVariantList& params,
                    const QList<int>& byRef)
{
    if (std::optional<QVariant> value = ReplyReader::success(body, id, params, byRef))
        return std::move(*value);
    JsonReadResult read = readJson(body, replyLimits());
    if (read.status != JsonReadResult::Status::Ok)
        badReply(u"JSON ilegível"_s);
    return replyValue(read.value, id, params, byRef);
}

std::optional<QList<SeriesReply>> parseBatchReply(const QByteArray& body, const QList<qint64>& ids)
{
    if (std::optional<QList<SeriesReply>> replies = ReplyReader::batchSuccess(body, ids))
        return replies;
    QList<QVariantList> params(ids.size());
    return parseBatchReply(body, ids, params, QList<QList<int>>(ids.size()));
}

std::optional<QList<SeriesReply>> parseBatchReply(const QByteArray& body, const QList<qint64>& ids,
                                                  QList<QVariantList>& params,
                                                  const QList<QList<int>>& byRefs)
{
    JsonReadResult read = readJson(body, replyLimits());
    if (read.status != JsonReadResult::Status::Ok || read.value.kind() != JsonValue::Kind::Array)
        return std::nullopt;
    QHash<qint64, const JsonValue*> byId;
    for (const JsonValue& item : read.value.items()) {
        const JsonValue* id = item.member(u"id"_s);
        if (id && id->kind() == JsonValue::Kind::Integer && !byId.contains(id->toInteger()))
            byId.insert(id->toInteger(), &item);
    }
    QList<SeriesReply> replies;
    replies.reserve(ids.size());
    for (qsizetype at = 0; at < ids.size(); ++at) {
        const qint64 id = ids.at(at);
        SeriesReply reply;
        try {
            const JsonValue* item = byId.value(id);
            if (!item)
                badReply(u"o lote não responde ao pedido %1"_s.arg(id));
            reply.value = replyValue(*item, id, params[at], byRefs.at(at));
        } catch (...) {
            reply.failure = std::current_exception();
        }
        replies.append(std::move(reply));
    }
    return replies;
}

QVariant replyValue(const JsonValue& doc, qint64 id, QVariantList& params, const QList<int>& byRef)
{
    if (doc.kind() != JsonValue::Kind::Object)
        badReply(u"JSON ilegível"_s);

    if (const JsonValue* error = doc.member(u"error"_s)) {
        const JsonValue* code = error->member(u"code"_s);
        const JsonValue* message = error->member(u"message"_s);
        if (error->kind() != JsonValue::Kind::Object || !code ||
            code->kind() != JsonValue::Kind::Integer)
            badReply(u"erro sem código"_s);
        const QString text =
            message && message->kind() == JsonValue::Kind::String ? message->toString() : QString();
        const JsonValue* data = error->member(u"data"_s);
        const JsonValue* entries = data ? data->member(u"entries"_s) : nullptr;
        if (entries && entries->kind() == JsonValue::Kind::Array) {
            QList<DBErrorEntry> list;
            for (const JsonValue& e : entries->items()) {
                const JsonValue* c = e.member(u"code"_s);
                const JsonValue* m = e.member(u"message"_s);
                list.append(
                    {c && c->kind() == JsonValue::Kind::Integer ? int(c->toInteger()) : 0,
                     m && m->kind() == JsonValue::Kind::String ? m->toString() : QString()});
            }
            throw DBEngineError(text, list);
        }
        throw RemoteError(int(code->toInteger()), text);
    }

    const JsonValue* replyId = doc.member(u"id"_s);
    if (!replyId || replyId->kind() != JsonValue::Kind::Integer || replyId->toInteger() != id)
        badReply(u"\"id\" diferente do pedido"_s);
    const JsonValue* result = doc.member(u"result"_s);
    if (!result || result->kind() != JsonValue::Kind::Object)
        badReply(u"sem \"result\""_s);
    try {
        if (const JsonValue* refs = result->member(u"byref"_s)) {
            for (int at : byRef) {
                if (const JsonValue* v = refs->member(QString::number(at)))
                    params[at - 1] = WireCodec::decode(*v);
            }
        }
        const JsonValue* value = result->member(u"value"_s);
        return value ? WireCodec::decode(*value) : QVariant();
    } catch (const WireFormatError& e) {
        badReply(e.message());
    }
}

} // namespace JsonRpc
