#include "appserver/RequestGate.h"

#include "appserver/CallLog.h"
#include "appserver/HttpRpcServer.h"
#include "appserver/ServerMetrics.h"
#include "base/SecretFile.h"
#include "wire/JsonRpc.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <strings.h>

using namespace Qt::Literals::StringLiterals;

namespace {

bool digitsOnly(const std::string& text)
{
    // 19 digits at most: any more could not be a length the reader holds in 64 bits.
    return !text.empty() && text.size() <= 19 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

RequestGate::RequestGate(const QByteArray& token)
    : m_digest(token.isEmpty() ? QByteArray() : SecretFile::digest(token))
{
}

bool RequestGate::admit(const httplib::Request& request, httplib::Response& response,
                        const CallLog& calls) const
{
    if (const QString fault = framingFault(request); !fault.isEmpty()) {
        ServerMetrics::instance().refused(ServerMetrics::Refusal::Malformed);
        refuse(response, calls, 400, u"Pedido HTTP malformado: %1."_s.arg(fault), fault);
    } else if (request.method != "POST") {
        // The others would have their bodies read into memory whole, to no use.
        ServerMetrics::instance().refused(ServerMetrics::Refusal::MethodNotAllowed);
        refuse(response, calls, 405, u"Só o método POST é atendido."_s,
               u"método %1"_s.arg(CallLog::oneLine(QString::fromStdString(request.method))));
    } else if (hasToken() && !carriesToken(request.get_header_value("Authorization"))) {
        ServerMetrics::instance().refused(ServerMetrics::Refusal::Unauthorized);
        refuse(response, calls, 401, u"Não autorizado."_s,
               request.has_header("Authorization") ? u"token errado"_s : u"sem token"_s);
        response.set_header("WWW-Authenticate", "Bearer");
    } else {
        return true;
    }
    return false;
}

void RequestGate::refuse(httplib::Response& response, const CallLog& calls, int status,
                         const QString& message, const QString& why)
{
    calls.refused(status, why);
    const QByteArray reply = JsonRpc::encodeError(
        std::nullopt, status == 401 ? HttpRpcServer::Unauthorized : JsonRpc::InvalidRequest,
        message);
    response.status = status;
    response.set_content(reply.constData(), size_t(reply.size()),
                         "application/json; charset=utf-8");
}

QString RequestGate::framingFault(const httplib::Request& request)
{
    if (request.get_header_value_count("Authorization") > 1)
        return u"mais de um cabeçalho Authorization"_s;
    const size_t lengths = request.get_header_value_count("Content-Length");
    const size_t encodings = request.get_header_value_count("Transfer-Encoding");
    if (lengths > 0 && encodings > 0)
        return u"Content-Length e Transfer-Encoding juntos"_s;
    if (encodings > 1 ||
        (encodings == 1 &&
         ::strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") != 0))
        return u"Transfer-Encoding diferente de chunked"_s;
    const std::string length = request.get_header_value("Content-Length");
    for (size_t i = 0; i < lengths; ++i) {
        const std::string other = request.get_header_value("Content-Length", i);
        if (!digitsOnly(other))
            return u"Content-Length que não é um número"_s;
        if (other != length)
            return u"dois Content-Length diferentes"_s;
    }
    if (request.method == "POST" && lengths == 0 && encodings == 0)
        return u"POST sem Content-Length"_s;
    return QString();
}

// The scheme name in any case, then the token; the comparison of digests in constant time.
bool RequestGate::carriesToken(const std::string& header) const
{
    static constexpr std::string_view scheme = "bearer ";
    if (header.size() < scheme.size())
        return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(header[i])) != scheme[i])
            return false;
    }
    const QByteArray given = QByteArray::fromStdString(header.substr(scheme.size())).trimmed();
    return SecretFile::sameDigest(SecretFile::digest(given), m_digest);
}
