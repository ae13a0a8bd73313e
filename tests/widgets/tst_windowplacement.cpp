#include "dataset/ClientDataset.h"
#include "widgets/HelpService.h"
#include "widgets/PesquisaDialog.h"
#include "widgets/UserStateFile.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {
// A resizable window of the desktop, opened as its user opens it and closed again.
struct Opened
{
    std::function<QWidget*()> open; // shows it; the window
    std::function<void()> close;
    std::function<void()> destroy;
};
} // namespace

// Resizable windows open at the size their user last gave them, kept in the user's settings
// file, and never beyond the screen's free area.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

    std::unique_ptr<HelpWindowService> m_help;
    std::unique_ptr<ClientDataset> m_branches;
    std::unique_ptr<PesquisaDialog> m_list;

    Opened helpWindow()
    {
        return {[this] {
                    if (!m_help)
                        m_help = std::make_unique<HelpWindowService>();
                    m_help->showHelp(u"Kivhelp.hlp"_s, 10133000);
                    return m_help->window();
                },
                [this] { m_help->window()->close(); }, [this] { m_help.reset(); }};
    }
    Opened lookupList()
    {
        return {[this] {
                    if (!m_list) {
                        m_branches = std::make_unique<ClientDataset>();
                        m_list = std::make_unique<PesquisaDialog>(m_branches.get(), u"Filiais"_s,
                                                                  QStringList{}, QStringList{});
                    }
                    m_list->show();
                    return static_cast<QWidget*>(m_list.get());
                },
                [this] { m_list->reject(); }, [this] { m_list.reset(); }};
    }

    static QString stateFile()
    {
        // The user's config folder, as XDG_CONFIG_HOME names it for the test.
        const QString app = QCoreApplication::applicationName();
        return qEnvironmentVariable("XDG_CONFIG_HOME") + u'/' + app + u'/' + app + u".ini"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        WindowPlacement::installForApplication();
        QCOMPARE(UserStateFile::path(), stateFile());
    }
    void init() { QFile::remove(stateFile()); }

    void remembersItsSize_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("key");
        QTest::newRow("help window") << u"help"_s << u"frmAjuda"_s;
        QTest::newRow("lookup list") << u"lookup"_s << u"PesquisaDialog"_s;
    }

    // Resized, closed, and opened again (in the same run and in the next one).
    void remembersItsSize()
    {
        QFETCH(QString, window);
        QFETCH(QString, key);
        const Opened w = window == u"help" ? helpWindow() : lookupList();
        QWidget* shown = w.open();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QSize chosen = shown->size() + QSize(37, 23);
        shown->resize(chosen);
        w.close();
        QVERIFY(!shown->isVisible());
        QSettings ini(stateFile(), QSettings::IniFormat);
        QCOMPARE(ini.value(u"Janelas/"_s + key).toString(),
                 u"%1x%2"_s.arg(chosen.width()).arg(chosen.height()));

        w.destroy();
        shown = w.open();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(shown->size(), chosen);
        w.close();
        w.destroy();
    }

    // A size kept on a bigger screen (or edited in the file) is fitted to this one; a window
    // its user did not resize leaves the kept size alone.
    void rememberedSizeFitsTheScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QString big = u"%1x%2"_s.arg(area.width() * 2).arg(area.height() * 2);
        QSettings(stateFile(), QSettings::IniFormat).setValue(u"Janelas/frmAjuda"_s, big);
        const Opened w = helpWindow();
        QWidget* shown = w.open();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QVERIFY2(area.contains(shown->frameGeometry()),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(shown->frameGeometry().x())
                                .arg(shown->frameGeometry().y())
                                .arg(shown->frameGeometry().width())
                                .arg(shown->frameGeometry().height())));
        w.close();
        w.destroy();
        QCOMPARE(QSettings(stateFile(), QSettings::IniFormat).value(u"Janelas/frmAjuda"_s), big);
    }

    // Esc closes the help window as it closes a dialog.
    void escClosesTheHelpWindow()
    {
        const Opened w = helpWindow();
        QWidget* shown = w.open();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, Qt::Key_Escape);
        QVERIFY(!shown->isVisible());
        w.destroy();
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
