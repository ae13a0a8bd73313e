#include "RecordedRun.h"

#include "FixtureDatabase.h"
#include "ServerProcess.h"
#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

RecordedRun::RecordedRun(int legs)
{
    m_database = newDatabase(m_dir, u"servidor"_s);
    if (!m_database.isEmpty())
        generateDemoDatabase(m_database, legs, QDate(2024, 3, 6));
}

bool RecordedRun::run(const QStringList& serverArguments, const QStringList& batchArguments,
                      QString* error)
{
    const QString log = file(u"acessos.log"_s);
    const QString record = file(u"chamadas.jsonl"_s);
    const QString data = file(u"plano.json"_s);
    ServerProcess server;
    server.setErrorFile(log);
    if (!server.start(m_database, error, 0,
                      QStringList{u"--log-acessos"_s, u"--registro-chamadas"_s, record} +
                          serverArguments))
        return false;
    batch = runBatch(QStringList{u"--servidor"_s, server.address(), u"--filial"_s, u"0001"_s,
                                 u"--data"_s, u"06/03/2024"_s, u"--saida"_s, file(u"plano.csv"_s),
                                 u"--dados"_s, data} +
                     batchArguments);
    server.stop();

    for (const QByteArray& line : contents(record).split('\n')) {
        if (line.isEmpty() || line.contains("\"method\":\"CiclosPlano\""))
            continue;
        // {"jsonrpc":"2.0","id":0,"method":"M","params":[...]}: the method and its arguments
        const QString text = QString::fromUtf8(line);
        const qsizetype m = text.indexOf(u"\"method\":\""_s) + 10;
        const qsizetype p = text.indexOf(u"\"params\":"_s);
        calls << text.mid(m, text.indexOf(u'"', m) - m) + u' ' + text.mid(p + 9).chopped(1);
    }
    // "TIME CLIENT METHOD N ms [espera N ms] OUTCOME..."
    for (const QString& line : QString::fromUtf8(contents(log)).split(u'\n')) {
        QStringList f = line.split(u' ');
        if (f.size() < 6 || f.at(4) != u"ms"_s)
            continue;
        const qsizetype outcome = f.at(5) == u"espera"_s ? 8 : 5;
        const QString entry = f.at(2) + u' ' + f.mid(outcome).join(u' ');
        if (f.at(2) == u"CiclosPlano"_s)
            runLines << entry;
        else
            outcomes << entry;
    }
    dados = contents(data);
    scratchRows = countRows(m_database, u"RELPLANOVOO"_s);
    return true;
}

int RecordedRun::count(const QString& method) const
{
    int n = 0;
    for (const QString& o : outcomes)
        n += o.startsWith(method + u' ') ? 1 : 0;
    return n;
}
