#include "hostapp/DesktopHost.h"
#include "hostapp/ModuleLoader.h"

#include "host/MessageService.h"

#include <QDir>
#include <QSettings>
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
