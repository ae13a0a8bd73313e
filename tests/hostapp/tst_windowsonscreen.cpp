#include "hostapp/DesktopHost.h"
#include "hostapp/HostMainWindow.h"

#include "dataset/ClientDataset.h"
#include "host/MessageService.h"
#include "host/TMessages.h"
#include "report/ReportCatalog.h"
#include "report/ReportDesignSession.h"
#include "report/ReportDialogs.h"
#include "report/ReportOutput.h"
#include "reportui/QtReportDialogs.h"
#include "reportui/ReportDesignerForm.h"
#include "tests/report/support/ReportFixture.h"
#include "widgets/HelpService.h"
#include "widgets/PesquisaDialog.h"
#include "widgets/QtMessageBoxService.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {
// What a window shows of itself: its frame inside the screen's free area, and its title with
// the program's name once. The window system adds the application's display name to a title
// unless the title already ends with it (Qt's rule for window titles); a message box's title
// is the name alone.
QString problemsOf(const QWidget* window)
{
    QStringList problems;
    const QRect area = window->screen()->availableGeometry();
    if (!area.contains(window->frameGeometry()))
        problems << u"frame %1,%2 %3x%4 outside %5x%6"_s.arg(window->frameGeometry().x())
                        .arg(window->frameGeometry().y())
                        .arg(window->frameGeometry().width())
                        .arg(window->frameGeometry().height())
                        .arg(area.width())
                        .arg(area.height());
    const QString name = QGuiApplication::applicationDisplayName();
    const QString title = window->windowTitle();
    const QString shown = title.endsWith(name) ? title : title + u" — "_s + name;
    if (shown.count(name) != 1)
        problems << u"title \"%1\""_s.arg(shown);
    return problems.join(u"; "_s);
}

// Whether `part` of `window` is drawn inside the screen's free area and inside its window
// (not scrolled or cut off).
QString partProblem(const QWidget* window, const QWidget* part)
{
    const QRect global(part->mapToGlobal(QPoint(0, 0)), part->size());
    const QRect inWindow(part->mapTo(window, QPoint(0, 0)), part->size());
    if (!part->isVisible() || !window->rect().contains(inWindow) ||
        !window->screen()->availableGeometry().contains(global))
        return part->objectName() + u" off the screen"_s;
    return QString();
}
} // namespace

// One screen: each window and dialog of the desktop, opened as a planner opens it, fits the
// free area; each dialog and the help window closes with Esc. Run by TestWindowsOnScreen
// once per screen size and scale factor.
class WindowsOnOneScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<ClientDataset> m_data;
    std::unique_ptr<ReportCatalog> m_catalog;
    HeadlessReportDialogs m_headless;
    TMessages m_messages{QStringList{u"NovoCaption|Título do Relatório"_s}};
    QString m_problem;

    // Opens a modal window by `open`; once it is up checks it (and what `check` adds), then
    // presses Esc where its keyboard focus is, which must close it.
    void modal(const std::function<void()>& open,
               const std::function<QString(QWidget*)>& check = nullptr)
    {
        m_problem = u"no window"_s;
        QTimer::singleShot(0, this, [this, check] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window)
                return;
            QStringList problems{problemsOf(window)};
            if (check)
                problems << check(window);
            QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
            QTest::keyClick(focus, Qt::Key_Escape);
            if (window->isVisible()) {
                problems << u"Esc left it open"_s;
                window->close();
            }
            problems.removeAll(QString());
            m_problem = problems.join(u"; "_s);
        });
        open();
    }

private Q_SLOTS:
    void initTestCase()
    {
        setUpDesktopApplication();
        MessageService::install(std::make_shared<QtMessageBoxService>());
        HelpService::setHelpDirectory(QStringLiteral(KIV_SOURCE_DIR "/help"));
        QDir().mkpath(m_tmp.filePath(u"reports/Kiv330"_s));
        QVERIFY(QFile::copy(
            QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json"),
            m_tmp.filePath(u"reports/Kiv330/Plano de Abastecimento Global.json"_s)));
        m_catalog = std::make_unique<ReportCatalog>(m_tmp.filePath(u"reports"_s), u"Kiv330"_s,
                                                    m_tmp.filePath(u"user"_s));
        fixture::Row row;
        row.classes = {fixture::services(u"EX"_s, 3), fixture::services(u"EC"_s, 2)};
        m_data = fixture::dataset(fixture::standardClasses(), {row});
    }

    // The main window, and its status bar on the screen.
    void mainWindow()
    {
        HostMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString problem = problemsOf(&window);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString bar = partProblem(&window, window.statusBar());
        QVERIFY2(bar.isEmpty(), qPrintable(bar));
    }

    // The About box, from the menu "Ajuda".
    void aboutBox()
    {
        HostMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction* about = nullptr;
        for (QAction* menu : window.menuBar()->actions())
            for (QAction* entry : menu->menu()->actions())
                if (entry->text() == u"&Sobre")
                    about = entry;
        QVERIFY(about);
        modal([about] { about->trigger(); });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }

    void helpWindow()
    {
        HelpWindowService help;
        help.showHelp(u"Kivhelp.hlp"_s, 10133000);
        QWidget* window = help.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString problem = problemsOf(window);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void messageBox()
    {
        modal([] {
            MessageService::current().showError(
                u"Não foi possível gravar o plano.\n\n"_s +
                u"O arquivo está aberto em outro programa. "_s.repeated(12));
        });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }

    void lookupList()
    {
        DataPacket packet;
        packet.fields = {{u"CDFILIAL"_s, FieldType::String, 4, true},
                         {u"NMFILIAL"_s, FieldType::String, 30}};
        for (int i = 1; i <= 60; ++i)
            packet.rows.append({u"%1"_s.arg(i, 4, 10, QLatin1Char('0')), u"Filial %1"_s.arg(i)});
        ClientDataset branches;
        branches.loadPacket(packet);
        PesquisaDialog list(&branches, u"Filiais"_s, {u"CDFILIAL"_s, u"NMFILIAL"_s},
                            {u"Código"_s, u"Nome"_s});
        modal([&list] { list.exec(); });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }

    // The report designer, with "Salvar" and "Fechar" within reach.
    void reportDesigner()
    {
        ReportDesignSession session(*m_catalog, u"Plano de Abastecimento Global"_s,
                                    m_catalog->load(u"Plano de Abastecimento Global"_s), *m_data,
                                    ReportContext(), m_headless, &m_messages);
        ReportDesignerForm form(session);
        modal([&form] { form.exec(); },
              [](QWidget* window) {
                  QStringList problems;
                  for (const QString& name : {u"sbtSalvar"_s, u"sbtFechar"_s})
                      problems << partProblem(window, window->findChild<QPushButton*>(name));
                  problems.removeAll(QString());
                  return problems.join(u"; "_s);
              });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }

    // "Visualizar": the report's preview.
    void preview()
    {
        QtReportDialogs dialogs;
        const ReportOutput output(m_catalog->load(u"Plano de Abastecimento Global"_s), *m_data,
                                  ReportContext());
        modal([&] { dialogs.showPreview(output); });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }

    void saveDialog()
    {
        QtReportDialogs dialogs;
        modal([&dialogs] { dialogs.askSaveFileName(u"Plano de Abastecimento Global.pdf"_s); });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }

    void printDialog()
    {
        QtReportDialogs dialogs;
        QPrinter printer;
        modal([&] { dialogs.setupPrinter(printer); });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }

    void titlePrompt()
    {
        QtReportDialogs dialogs;
        modal([&dialogs] {
            dialogs.askTitle(u"Título do Relatório"_s, u"Informe o título do relatório:"_s,
                             u"Plano"_s);
        });
        QVERIFY2(m_problem.isEmpty(), qPrintable(m_problem));
    }
};

// Every window and dialog of the desktop opens inside the screen's free area
// (QScreen::availableGeometry) on the screens planners have, at the scale factors they set.
// The scale factor is fixed when the application starts: each row runs this program again
// (WindowsOnOneScreen) on Qt's offscreen platform with a screen of that size, and
// QT_SCALE_FACTOR.
class TestWindowsOnScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;

private Q_SLOTS:
    void eachWindowFits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("scale");
        for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 720)})
            for (const QString& scale : {u"1"_s, u"1.5"_s, u"2"_s})
                QTest::addRow("%dx%d at %s", size.width(), size.height(), qPrintable(scale))
                    << size.width() << size.height() << scale;
    }

    void eachWindowFits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, scale);
        const QString config = m_tmp.filePath(u"screen-%1x%2.json"_s.arg(width).arg(height));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"{\"screens\": [{\"name\": \"tela\", \"x\": 0, \"y\": 0, \"width\": %1, "
                   u"\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96}]}"_s.arg(width)
                       .arg(height)
                       .toUtf8());
        file.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + config);
        env.insert(u"QT_SCALE_FACTOR"_s, scale);
        env.insert(u"KIV_TEST_ONE_SCREEN"_s, u"1"_s);
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(run.waitForFinished(120000));
        const QByteArray output = run.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("Totals: 12 passed, 0 failed"), output.constData());
    }
};

// Two test classes: the one over the screens, and the one it runs on each screen.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KIV_TEST_ONE_SCREEN")) {
        WindowsOnOneScreen screen;
        return QTest::qExec(&screen, argc, argv);
    }
    TestWindowsOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsonscreen.moc"
