#include "StreamingRun.h"

#include "BatchProcess.h"
#include "FixtureDatabase.h"
#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

bool StreamingRun::start(const QString& stem, QString* error)
{
    const QString database = newDatabase(m_dir, stem);
    if (database.isEmpty()) {
        *error = u"no database %1 on the test's engine"_s.arg(stem);
        return false;
    }
    generateDemoDatabase(database, 1500, QDate(2024, 3, 6));
    m_log = m_dir.filePath(u"acessos.log"_s);
    m_server.setErrorFile(m_log);
    if (!m_server.start(database, error, 0, {u"--log-acessos"_s}))
        return false;
    m_plan = m_dir.filePath(u"plano.csv"_s);
    {
        QFile previous(m_plan);
        if (!previous.open(QIODevice::WriteOnly) || previous.write("plano de ontem") != 14) {
            *error = u"yesterday's plan not written: %1"_s.arg(previous.errorString());
            return false;
        }
    }
    m_batch.setProcessEnvironment(batchEnvironment(m_home.path(), QString()));
    m_batch.start(kivhostProgram(),
                  {u"batch"_s, u"--servidor"_s, m_server.address(), u"--filial"_s, u"0001"_s,
                   u"--data"_s, u"06/03/2024"_s, u"--saida"_s, m_plan});
    if (!m_batch.waitForStarted(10000)) {
        *error = u"kivhost batch did not start: %1"_s.arg(m_batch.errorString());
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (log().count(" SetaSTP ") < 20 && waited.elapsed() < 60000)
        QTest::qWait(2);
    return true;
}

QByteArray StreamingRun::log() const
{
    QFile f(m_log);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray StreamingRun::plan() const
{
    QFile f(m_plan);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
