#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Every step of kivhost batch takes effect on the screen as given, or the run stops with one
// line naming the option and why, status 1, before any plan: a scheduled run never plans
// something other than what its command line says.
class TestBatchSteps : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ServerProcess m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString fixture = m_dir.filePath(u"servidor.sqlite"_s);
        // Branch 0001 serves national (01xx) and international (02xx) companies.
        generateDemoDatabase(fixture, 5, QDate(2024, 3, 6));
        QString error;
        QVERIFY2(m_server.start(fixture, &error), qPrintable(error));
    }

    void stepNotTaken_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("exitCode");

        const QByteArray none;
        const QByteArray fixed = "[General]\nFiliProc=0002\nModuFili=true\n";
        QTest::newRow("branch fixed in the settings")
            << QStringList{u"--filial"_s, u"0001"_s} << fixed
            << QStringList{u"erro: --filial 0001: filial fixa nas configurações (ModuFili)"_s} << 1;
        QTest::newRow("branch fixed on the command line")
            << QStringList{u"--filial-atual"_s, u"0002"_s, u"--filial-fixa"_s, u"--filial"_s,
                           u"0001"_s}
            << none << QStringList{u"erro: --filial 0001: filial fixa (--filial-fixa)"_s} << 1;
        QTest::newRow("fixed branch asked for as it is")
            << QStringList{u"--filial"_s, u"0002"_s, u"--perfil"_s, u"extras"_s} << fixed
            << QStringList{u"aviso: Nenhum registro encontrado."_s} << 0;
        QTest::newRow("non-ASCII branch")
            << QStringList{u"--filial"_s, u"é"_s} << none
            << QStringList{u"erro: --filial é: o caractere \"é\" não se digita no campo"_s} << 1;
        for (const QString& refused : {u"%"_s, u"'"_s, u"-"_s})
            QTest::newRow(qPrintable(u"branch of a refused character "_s + refused))
                << QStringList{u"--filial"_s, refused} << none
                << QStringList{u"erro: --filial %1: o campo recusou ou cortou caracteres e ficou "
                               u"com \"0001\""_s.arg(refused)}
                << 1;
        QTest::newRow("branch cut by the field")
            << QStringList{u"--filial"_s, u"0002abc"_s} << none
            << QStringList{u"erro: --filial 0002abc: o campo recusou ou cortou caracteres e "
                           u"ficou com \"0002\""_s}
            << 1;
        QTest::newRow("company of a type left out")
            << QStringList{u"--tipo"_s, u"nacional"_s, u"--cias"_s, u"0101,0203"_s} << none
            << QStringList{u"erro: --cias 0101,0203: a companhia 0203 não ficou selecionada"_s}
            << 1;
        QTest::newRow("company clicked twice")
            << QStringList{u"--cias"_s, u"0105,0105"_s} << none
            << QStringList{u"erro: --cias 0105,0105: a companhia 0105 não ficou selecionada"_s}
            << 1;
        QTest::newRow("every step as asked")
            << QStringList{u"--tipo"_s,          u"nacional"_s,
                           u"--cias"_s,          u"0101,0105"_s,
                           u"--periodicidade"_s, u"seg,qua"_s,
                           u"--relatorio"_s,     u"Plano de Abastecimento Global"_s}
            << none << QStringList() << 0;
    }
    void stepNotTaken()
    {
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, messages);
        QFETCH(int, exitCode);
        const QString out = m_dir.filePath(u"plano.csv"_s);
        QFile::remove(out);
        const BatchResult run = runBatch(
            QStringList{u"--servidor"_s, m_server.address(), u"--data"_s, u"06/03/2024"_s} + steps +
                QStringList{u"--saida"_s, out},
            QString(), settings);
        QVERIFY(!run.crashed);
        QCOMPARE(run.stderrLines, messages);
        QCOMPARE(run.exitCode, exitCode);
        // A step not taken stops the run before any plan: no file.
        QCOMPARE(QFile::exists(out), exitCode == 0 && messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBatchSteps)
#include "tst_batchsteps.moc"
