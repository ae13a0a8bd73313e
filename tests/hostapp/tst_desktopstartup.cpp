#include "hostapp/DesktopHost.h"
#include "hostapp/ModuleLoader.h"

#include "appserver/EmbeddedAppServer.h"
#include "host/MessageService.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The desktop host's start-up checks: a failure reaches the planner in a message box (here
// the recording message service), naming what is wrong; a sound start shows nothing.
class TestDesktopStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<RecordingMessageService> m_messages;

private Q_SLOTS:
    void init()
    {
        m_messages = std::make_shared<RecordingMessageService>();
        MessageService::install(m_messages);
    }
    void cleanup() { MessageService::install(nullptr); }

    void failureShownInAMessageBox_data()
    {
        QTest::addColumn<QString>("userFile");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("mentions");
        const QString unreadable = m_dir.filePath(u"unreadable.ini"_s); // a directory
        QDir().mkpath(unreadable);
        const QString badValue = m_dir.filePath(u"bad.ini"_s);
        QSettings(badValue, QSettings::IniFormat).setValue(u"WebPort"_s, u"http"_s);
        QTest::newRow("unreadable settings") << unreadable << u"StandInModule"_s << unreadable;
        QTest::newRow("wrong value in the settings")
            << badValue << u"StandInModule"_s << u"WebPort"_s;
        QTest::newRow("missing module")
            << m_dir.filePath(u"absent.ini"_s) << u"Pkg_NaoExiste"_s << u"Pkg_NaoExiste"_s;
    }

    void failureShownInAMessageBox()
    {
        QFETCH(QString, userFile);
        QFETCH(QString, module);
        QFETCH(QString, mentions);
        ModuleLoader loader(module);
        const auto settings = prepareDesktop(
            userFile, QString(), {{u"Modulos"_s, QStringLiteral(KIV_TEST_MODULE_DIR)}}, loader);
        QVERIFY(!settings);
        QCOMPARE(m_messages->errors().size(), 1);
        QVERIFY2(m_messages->errors().first().contains(mentions),
                 qPrintable(m_messages->errors().first()));
        QVERIFY(!loader.isLoaded());
    }

    // BancoServidor naming a file that is not the server's: refused in a message box before
    // anything is written to it, as kivhost batch and kiv33000-server refuse it.
    void foreignDatabaseRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("another program's") << u"outro.sqlite"_s << u"outro programa"_s;
        QTest::newRow("empty") << u"vazio.sqlite"_s << u"vazio"_s;
    }
    void foreignDatabaseRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, mentions);
        const QString path = m_dir.filePath(name);
        if (name == u"outro.sqlite") {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"outro"_s);
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"CREATE TABLE clientes (nome TEXT)"_s));
            db.close();
        } else {
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        QSqlDatabase::removeDatabase(u"outro"_s);
        QFile before(path);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();

        HostSettings settings;
        settings.serverDatabase = path;
        QVERIFY(!startDesktopServer(settings));
        QCOMPARE(m_messages->errors().size(), 1);
        QVERIFY2(m_messages->errors().first().contains(mentions),
                 qPrintable(m_messages->errors().first()));
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }

    void soundStartShowsNothing()
    {
        ModuleLoader loader(u"StandInModule"_s);
        const auto settings =
            prepareDesktop(m_dir.filePath(u"absent.ini"_s), QString(),
                           {{u"Modulos"_s, QStringLiteral(KIV_TEST_MODULE_DIR)}}, loader);
        QVERIFY(settings);
        QVERIFY(loader.isLoaded());
        QVERIFY(m_messages->entries().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDesktopStartup)
#include "tst_desktopstartup.moc"
