// A million passenger forecasts imported by kiv33000-importar, beside the engine's own bulk
// load of the same rows: the sqlite3 shell's .import on SQLite, COPY (psql's \copy) on
// PostgreSQL, each into a copy of the same demo without forecasts, with its foreign keys
// checked. Both loads must give the same table. Prints
//   import/bulk sqlite: R   import/bulk pg: R   (goal <= 3 each)
//   import peak MiB 1M: M   (goal <= 100: the file is streamed, never held)
// The PostgreSQL cluster is the tests' own script, started with PostgreSQL's durability (fsync,
// synchronous commit), as a site runs it.
#include "BenchSupport.h"
#include "TestPostgres.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace BenchSupport;

namespace {

QTemporaryDir* workDir = nullptr;
constexpr int forecastRows = 1000000;
const char* const engines[] = {"sqlite", "pg"};

struct Target
{
    QString imported; // the database kiv33000-importar loads
    QString bulk;     // the one the engine's bulk load fills
};
std::map<int, Target> targets;
std::map<int, double> ratio;
double peakMiB = 0;
bool failed = false;
QString forecastFile, bareFile; // with and without the header row

QStringList environment()
{
    return childEnvironment(workDir->path());
}

bool postgres(const QString& command, const QString& state, QString* error)
{
    const ChildResult r =
        // The cluster keeps PostgreSQL's own durability, as at a site.
        runChild(QStringLiteral(KIV_TEST_POSTGRES_SCRIPT),
                 command == u"start"_s ? QStringList{command, state, u"--defaults"_s}
                                       : QStringList{command, state},
                 environment(), workDir->filePath(u"postgres-%1.log"_s.arg(command)), 180000);
    if (!r.succeeded() && error)
        *error = u"test-postgres %1: %2"_s.arg(command, r.describe());
    return r.succeeded();
}

// A connection of the bench's own to a SQLite file or a cluster URL.
QSqlDatabase open(const QString& name, const QString& connection)
{
    QSqlDatabase db;
    if (name.startsWith(u"postgresql://"_s)) {
        const QUrl url(name, QUrl::StrictMode);
        db = QSqlDatabase::addDatabase(u"QPSQL"_s, connection);
        db.setHostName(url.host());
        db.setPort(url.port());
        db.setUserName(url.userName());
        db.setDatabaseName(url.path().mid(1));
    } else {
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(name);
    }
    db.open();
    return db;
}

// The forecasts' rows in key order, hashed: the same table on both sides or not.
QByteArray forecastDigest(const QString& name)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QSqlDatabase db = open(name, u"digest"_s);
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString c = name.startsWith(u"postgresql"_s) ? u" COLLATE \"C\""_s : QString();
        q.exec(u"SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTPREV, CDCLASSE, QTPAX FROM PREVISAOPAX "
               u"ORDER BY CDFILIAL%1, CDCIA%1, NRVOO%1, CDTRECHO%1, DTPREV, CDCLASSE%1"_s.arg(c));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 7; ++i)
                cells.append(i == 4 ? q.value(i).toDate().toString(Qt::ISODate)
                                    : q.value(i).toString().trimmed());
            hash.addData(cells.join(u'|').toUtf8());
        }
    }
    QSqlDatabase::removeDatabase(u"digest"_s);
    return hash.result();
}

bool run(const QString& sql, const QString& name)
{
    bool ok = false;
    {
        QSqlDatabase db = open(name, u"setup"_s);
        QSqlQuery q(db);
        ok = q.exec(sql);
    }
    QSqlDatabase::removeDatabase(u"setup"_s);
    return ok;
}

// The forecast file: every leg of the demo, day after day, each class.
bool writeForecasts(const QString& demo)
{
    QStringList legs;
    {
        QSqlDatabase db = open(demo, u"legs"_s);
        QSqlQuery q(db);
        q.exec(u"SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO FROM TRECHO"_s);
        while (q.next())
            legs.append(u"%1;%2;%3;%4"_s.arg(q.value(0).toString(), q.value(1).toString(),
                                             q.value(2).toString(), q.value(3).toString()));
    }
    QSqlDatabase::removeDatabase(u"legs"_s);
    forecastFile = workDir->filePath(u"previsoes.csv"_s);
    bareFile = workDir->filePath(u"previsoes-sem-cabecalho.csv"_s);
    QFile with(forecastFile), bare(bareFile);
    if (legs.isEmpty() || !with.open(QIODevice::WriteOnly) || !bare.open(QIODevice::WriteOnly))
        return false;
    with.write("CDFILIAL;CDCIA;NRVOO;CDTRECHO;DTPREV;CDCLASSE;QTPAX\n");
    const QStringList classes{u"0000"_s, u"0002"_s, u"0003"_s};
    int n = 0;
    for (QDate day(2025, 1, 1); n < forecastRows; day = day.addDays(1))
        for (const QString& leg : std::as_const(legs))
            for (const QString& c : classes) {
                if (n == forecastRows)
                    break;
                const QByteArray line = u"%1;%2;%3;%4\n"_s.arg(leg, day.toString(Qt::ISODate), c)
                                            .arg(60 + n % 97)
                                            .toUtf8();
                with.write(line);
                bare.write(line);
                ++n;
            }
    return true;
}

void BM_Import(benchmark::State& state, int engine)
{
    const Target& t = targets[engine];
    for (auto _ : state) {
        const ChildResult imported = runChild(
            binDir() + u"/kiv33000-importar"_s, {u"--banco"_s, t.imported, forecastFile},
            environment(), workDir->filePath(u"importar-%1.log"_s.arg(engine)), childTimeoutMs());
        QStringList bulkArguments;
        QString bulkProgram;
        if (engine == 0) {
            bulkProgram = QStandardPaths::findExecutable(u"sqlite3"_s);
            bulkArguments = {
                t.bulk,         u"-cmd"_s,         u"PRAGMA foreign_keys=ON"_s,
                u".mode csv"_s, u".separator ;"_s, u".import %1 PREVISAOPAX"_s.arg(bareFile)};
        } else {
            const QUrl url(t.bulk, QUrl::StrictMode);
            bulkProgram = QStandardPaths::findExecutable(u"psql"_s);
            bulkArguments = {
                u"-v"_s,
                u"ON_ERROR_STOP=1"_s,
                u"-h"_s,
                url.host(),
                u"-p"_s,
                QString::number(url.port()),
                u"-U"_s,
                url.userName(),
                url.path().mid(1),
                u"-c"_s,
                u"\\copy PREVISAOPAX FROM '%1' WITH (FORMAT csv, DELIMITER ';')"_s.arg(bareFile)};
        }
        const ChildResult bulk =
            runChild(bulkProgram, bulkArguments, environment(),
                     workDir->filePath(u"bulk-%1.log"_s.arg(engine)), childTimeoutMs());
        if (!imported.succeeded() || !bulk.succeeded()) {
            state.SkipWithError(qPrintable((imported.succeeded() ? bulk : imported).describe()));
            failed = true;
            return;
        }
        if (forecastDigest(t.imported) != forecastDigest(t.bulk)) {
            state.SkipWithError("the imported forecasts differ from the bulk load's");
            failed = true;
            return;
        }
        state.SetIterationTime(imported.wallMs / 1000.0);
        state.counters["bulk_ms"] = bulk.wallMs;
        ratio[engine] = imported.wallMs / bulk.wallMs;
        peakMiB = std::max(peakMiB, imported.peakMiB);
    }
}

bool prepare(int engine, const QString& a, const QString& b)
{
    for (const QString& name : {a, b}) {
        if (engine == 0 ? !generateDemo(name, 150, nullptr)
                        : !runChild(serverPath(), {u"--gerar-demo"_s, name}, environment(),
                                    workDir->filePath(u"demo-pg.log"_s), childTimeoutMs())
                               .succeeded())
            return false;
        if (!run(u"DELETE FROM PREVISAOPAX"_s, name))
            return false;
    }
    targets[engine] = {a, b};
    return true;
}

int benchMain()
{
    const QString a = workDir->filePath(u"importado.sqlite"_s);
    if (!prepare(0, a, workDir->filePath(u"carga.sqlite"_s)) || !writeForecasts(a)) {
        std::fprintf(stderr, "import_bench: the SQLite demo could not be made\n");
        return 1;
    }
    const QString state = workDir->filePath(u"postgres"_s);
    QString error;
    if (!postgres(u"start"_s, state, &error)) {
        std::fprintf(stderr, "import_bench: %s\n", qPrintable(error));
        return 1;
    }
    const std::unique_ptr<const QString, void (*)(const QString*)> cluster(
        &state, [](const QString* s) { postgres(u"stop"_s, *s, nullptr); });
    qputenv("KIV_TEST_PG_INFO", QFile::encodeName(state + u"/info"_s));
    QString reason;
    const bool withPg =
        TestPostgres::available(&reason) && prepare(1, TestPostgres::createDatabase(u"importado"_s),
                                                    TestPostgres::createDatabase(u"carga"_s));
    if (!withPg)
        std::printf("import_bench: PostgreSQL skipped: %s\n", qPrintable(reason));

    std::printf("%d forecasts of the 150-leg demo\n", forecastRows);
    for (int engine : {0, 1}) {
        if (engine == 1 && !withPg)
            continue;
        benchmark::RegisterBenchmark(
            u"BM_Import/%1"_s.arg(QLatin1StringView(engines[engine])).toLatin1().constData(),
            BM_Import, engine)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    if (failed)
        return 1;
    std::printf("import/bulk sqlite: %.2f (goal <= 3)\n", ratio[0]);
    if (withPg)
        std::printf("import/bulk pg: %.2f (goal <= 3)\n", ratio[1]);
    std::printf("import peak MiB 1M: %.1f (goal <= 100)\n", peakMiB);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return benchMainInFolder(argc, argv, workDir, benchMain);
}
