// kivhost batch on its embedded server over the test's engine (--banco-servidor FILE or
// postgresql://...): the whole plan of the demo database's fixed day, as the remote runs give it.
#include "BatchProcess.h"
#include "FixtureDatabase.h"

#include "appserver/DemoDatabase.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject readJson(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(in.readAll()).object()
                                        : QJsonObject();
}

} // namespace

class TestHostBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { REQUIRE_TEST_ENGINE(); }

    void wholePlanOnTheEmbeddedServer()
    {
        QTemporaryDir dir;
        const QString name = newDatabase(dir, u"hostbatch"_s);
        QVERIFY(!name.isEmpty());
        // The database of the remote runs' expected plan: five legs of branch 0001.
        generateDemoDatabase(name, 5, QDate(2024, 3, 6));
        const QString data = dir.filePath(u"plano.json"_s);
        const BatchResult run = runBatch({u"--banco-servidor"_s, name, u"--filial"_s, u"0001"_s,
                                          u"--data"_s, u"06/03/2024"_s, u"--saida"_s,
                                          dir.filePath(u"plano.csv"_s), u"--dados"_s, data},
                                         u"pt_BR.UTF-8"_s);
        QVERIFY(!run.crashed);
        QVERIFY2(run.stderrLines.isEmpty(), qPrintable(run.stderrLines.join(u'\n')));
        QCOMPARE(run.exitCode, 0);
        const QJsonObject expected = readJson(QStringLiteral(E2E_EXPECTED_PLAN));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readJson(data), expected);
    }
};

QTEST_GUILESS_MAIN(TestHostBatch)
#include "tst_hostbatch.moc"
