#include "BenchPostgres.h"

#include "BenchSupport.h"
#include "TestPostgres.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

BenchPostgres::BenchPostgres(const QString& workDir)
    : m_workDir(workDir), m_state(workDir + u"/postgres"_s),
      m_fast(qEnvironmentVariableIntValue("KIV_BENCH_PG_RAPIDO") == 1)
{
}

BenchPostgres::~BenchPostgres()
{
    stop();
}

bool BenchPostgres::script(const QString& command, QString* error)
{
    QStringList arguments{command, m_state};
    if (command == u"start"_s && !m_fast)
        arguments << u"--defaults"_s;
    const ChildResult r =
        runChild(QStringLiteral(KIV_TEST_POSTGRES_SCRIPT), arguments, childEnvironment(m_workDir),
                 m_workDir + u"/postgres-%1.log"_s.arg(command), 180000);
    if (!r.succeeded() && error)
        *error = u"test-postgres %1: %2"_s.arg(command, r.describe());
    return r.succeeded();
}

bool BenchPostgres::start(QString* reason, bool* missing)
{
    *missing = false;
    if (!script(u"start"_s, reason))
        return false;
    m_started = true;
    qputenv("KIV_TEST_PG_INFO", QFile::encodeName(m_state + u"/info"_s));
    if (!TestPostgres::available(reason)) {
        *missing = true;
        return false;
    }
    return true;
}

void BenchPostgres::stop()
{
    if (m_started)
        script(u"stop"_s, nullptr);
    m_started = false;
}

QString BenchPostgres::settings() const
{
    return m_fast ? u"fast (the test suite's: fsync, synchronous_commit, full_page_writes off)"_s
                  : u"PostgreSQL's defaults (fsync, synchronous_commit, full_page_writes on)"_s;
}

QString BenchPostgres::demoDatabase(const QString& name, int legs, QString* error)
{
    const QString url = TestPostgres::createDatabase(name);
    if (url.isEmpty()) {
        *error = u"could not create the database %1 (see the warnings above)"_s.arg(name);
        return {};
    }
    const ChildResult demo = runChild(
        serverPath(), {u"--gerar-demo"_s, url, u"--trechos"_s, QString::number(legs)},
        childEnvironment(m_workDir), m_workDir + u"/demo-%1.log"_s.arg(name), childTimeoutMs());
    if (!demo.succeeded()) {
        *error = u"kiv33000-server --gerar-demo on PostgreSQL (%1 legs): %2"_s.arg(legs).arg(
            demo.describe());
        return {};
    }
    return url;
}
