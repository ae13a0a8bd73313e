#include "appserver/CallLog.h"

#include "appserver/ConnectionBudget.h"
#include "appserver/ServerDatabase.h"
#include "appserver/ServerMetrics.h"
#include "base/ConsoleLine.h"
#include "wire/JsonRpc.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Local time to the millisecond, the form journalctl and most log tools sort and parse.
QString now()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

} // namespace

QString CallLog::oneLine(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    return text;
}

void CallLog::call(const QString& method, qint64 ms, int code, const QString& message) const
{
    // A method name is the client's text: blanks inside it would shift the fields after it.
    const QString name = method.isEmpty() ? u"-"_s : oneLine(method).replace(u' ', u'_');
    // The call ran on this thread: the wait for a database connection, if any, is its own,
    // and so are the engine's raw words of its failure, which the planner's message leaves out.
    const qint64 waited = ConnectionBudget::takeWaited();
    const QString raw = takeRawFailure();
    const QString said =
        code != 0 && !raw.isEmpty() ? u"%1 (banco: %2)"_s.arg(message, raw) : message;
    if (m_access) {
        const QString outcome =
            code == 0 ? u"ok"_s : u"erro %1 %2"_s.arg(QString::number(code), oneLine(said));
        const QString wait = waited > 0 ? u" espera %1 ms"_s.arg(waited) : QString();
        say(stderr, u"%1 %2 %3 %4 ms%5 %6"_s.arg(now(), m_client, name, QString::number(ms), wait,
                                                 outcome));
    } else if (m_failures && code != 0) {
        say(stderr, u"%1 kiv33000-server: %2 falhou (%3): %4"_s.arg(
                        QDateTime::currentDateTime().toString(Qt::ISODate),
                        method.isEmpty() ? u"pedido"_s : oneLine(method), QString::number(code),
                        oneLine(said)));
    }
}

void CallLog::refused(int httpStatus, const QString& why) const
{
    if (m_access)
        say(stderr, u"%1 %2 - 0 ms recusado %3 %4"_s.arg(
                        now(), m_client, QString::number(httpStatus), oneLine(why)));
    else
        say(stderr, u"%1 kiv33000-server: pedido de %2 recusado (HTTP %3): %4"_s.arg(
                        QDateTime::currentDateTime().toString(Qt::ISODate), m_client,
                        QString::number(httpStatus), oneLine(why)));
}

void CallLog::counted(const QString& method, const QElapsedTimer& clock, int code,
                      const QString& message) const
{
    call(method, clock.elapsed(), code, message);
    ServerMetrics::instance().call(method, clock.nsecsElapsed(), code == 0,
                                   code != JsonRpc::MethodNotFound);
}
