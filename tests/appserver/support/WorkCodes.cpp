#include "WorkCodes.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

const QByteArray WorkCodes::request =
    R"({"jsonrpc":"2.0","id":1,"method":"PrxCodigo","params":["OS"]})";

void WorkCodes::call(RawHttp& http)
{
    static const QRegularExpression result(u"\"result\":\\{\"value\":(\\d+)\\}"_s);
    const RawHttp::Reply reply = http.post("/Kiv33000.rdmPlanoAbast", request);
    const auto m = result.match(QString::fromUtf8(reply.body));
    const std::lock_guard lock(m_mutex);
    if (m.hasMatch())
        m_codes.append(m.captured(1).toLongLong());
    else
        m_failures.append(QString::fromUtf8(reply.body));
}

QList<qint64> WorkCodes::sortedCodes() const
{
    const std::lock_guard lock(m_mutex);
    QList<qint64> out = m_codes;
    std::sort(out.begin(), out.end());
    return out;
}

QStringList WorkCodes::failures() const
{
    const std::lock_guard lock(m_mutex);
    return m_failures;
}
