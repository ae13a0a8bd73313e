#include "PreviewBenchChild.h"

#include "appserver/EmbeddedAppServer.h"
#include "companies/CompanyList.h"
#include "dataset/dtmDBGeral.h"
#include "host/MessageService.h"
#include "host/Zelkor.h"
#include "report/ReportDialogs.h"
#include "report/ReportPageFeed.h"
#include "reportscreen/TfrmDadosGerRel.h"
#include "reportui/ReportPreviewDialog.h"
#include "reportui/ReportPreviewView.h"
#include "screen/ScreenLifecycle.h"
#include "screen/TfrmPlanoAbast.h"
#include "widgets/HostWindow.h"
#include "widgets/TButtonFlat.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

TfrmPlanoAbast* openScreen(const QDate& day)
{
    auto* mainWindow = new QMainWindow;
    auto* mdiArea = new QMdiArea(mainWindow);
    mainWindow->setCentralWidget(mdiArea);
    mainWindow->resize(1280, 900);
    HostWindow::setMainWindow(mainWindow);
    HostWindow::setMdiArea(mdiArea);
    mainWindow->show();
    TfrmPlanoAbast::setToday([day] { return day; });
    CriaPlanoAbast();
    TfrmPlanoAbast* screen = frmPlanoAbast;
    if (!screen)
        return nullptr;
    QElapsedTimer waited;
    waited.start();
    while (mdiArea->activeSubWindow() != screen->subWindow() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    boTodos = false; // the select-all picks every company
    screen->logic().companies.clickTitle(u"IDCHECK"_s);
    return screen->logic().cdsCompanhia.recordCount() > 0 ? screen : nullptr;
}

// The preview as the planner sees it: one page fitted, facing pages, every page.
void capturePreview(ReportPreviewDialog& dialog, const QString& prefix)
{
    dialog.resize(1280, 860);
    const QStringList arrangements{u"singlePage"_s, u"facingPages"_s, u"overview"_s};
    for (qsizetype i = 0; i < arrangements.size(); ++i) {
        if (auto* action = dialog.findChild<QAction*>(arrangements[i]))
            action->trigger();
        dialog.view()->viewport()->repaint();
        QCoreApplication::processEvents();
        dialog.grab().save(u"%1-%2.png"_s.arg(prefix).arg(i + 1));
    }
}

// Sees the preview open and its first page reach the window's surface; then lets the layout
// run to its end (the count known), as a planner who waits for "Página 1 de N", and closes.
class FirstPageWatch : public QObject
{
public:
    QElapsedTimer clock;
    double seconds = -1;
    double planReady = -1; // the plan made: the preview up, or the PDF begun
    int pages = 0;
    qint64 keptKiB = 0; // the laid-out pages the preview keeps, packed
    QString capture;    // a screenshot of the preview goes here (PREFIX-1.png, -2.png, -3.png)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<ReportPreviewDialog*>(watched);
        if (event->type() == QEvent::Show && dialog) {
            planReady = clock.nsecsElapsed() / 1e9;
            QObject::connect(dialog, &ReportPreviewDialog::pageDrawn, dialog, [this](int page) {
                if (page == 0 && seconds < 0)
                    seconds = clock.nsecsElapsed() / 1e9;
            });
            auto* poll = new QTimer(dialog);
            QObject::connect(poll, &QTimer::timeout, dialog, [this, dialog] {
                if (seconds >= 0 && dialog->feed().count() >= 0) {
                    pages = dialog->feed().count();
                    keptKiB = dialog->feed().keptBytes() / 1024;
                    if (!capture.isEmpty())
                        capturePreview(*dialog, capture);
                    dialog->reject();
                }
            });
            poll->start(10);
        }
        return false;
    }
};

// "Salvar como" to the PDF without a dialog, noting when the plan is ready for it.
class PdfDialogs : public HeadlessReportDialogs
{
public:
    PdfDialogs(const QElapsedTimer& clock, double& planReady) : m_clock(clock), m_ready(planReady)
    {
    }
    QString askSaveFileName(const QString& suggestedName) override
    {
        m_ready = m_clock.nsecsElapsed() / 1e9;
        return HeadlessReportDialogs::askSaveFileName(suggestedName);
    }

private:
    const QElapsedTimer& m_clock;
    double& m_ready;
};

// Pages of a PDF written by Qt: its page objects.
int pdfPages(const QString& file)
{
    QFile in(file);
    const QByteArray pdf = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

} // namespace

int runPreviewBenchChild(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString mode = QString::fromLocal8Bit(argv[2]);
    QString capture;
    if (mode == u"captura" && argc >= 6) {
        capture = QString::fromLocal8Bit(argv[5]);
        mode = u"preview"_s;
    }
    const QString database = QString::fromLocal8Bit(argv[3]);
    const QDate day = QDate::fromString(QString::fromLocal8Bit(argv[4]), u"dd/MM/yyyy"_s);
    MessageService::install(std::make_shared<RecordingMessageService>());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"plano.pdf"_s);
    FirstPageWatch watch;
    if (mode == u"pdf")
        TfrmDadosGerRel::setDialogsFactory([pdf, &watch](QWidget*) {
            auto dialogs = std::make_shared<PdfDialogs>(watch.clock, watch.planReady);
            dialogs->setOutputFile(pdf);
            return dialogs;
        });

    startEmbeddedAppServer(database);
    dtmDBGeral::useSqliteFile(database);
    Zelkor::environment().filiProc = u"0001"_s;
    Zelkor::environment().moduFili = false;
    TfrmPlanoAbast* screen = openScreen(day);
    if (!screen) {
        std::fprintf(stderr, "the plan screen did not open\n");
        return 1;
    }

    watch.capture = capture;
    app.installEventFilter(&watch);
    watch.clock.start();
    TButtonFlat* button = mode == u"pdf" ? screen->sbtSalvarComo : screen->sbtPreview;
    button->OnClick(button);
    const double seconds = mode == u"pdf" ? watch.clock.nsecsElapsed() / 1e9 : watch.seconds;
    app.removeEventFilter(&watch);
    screen->Close();
    QCoreApplication::processEvents();
    stopEmbeddedAppServer();
    if (seconds < 0) {
        std::fprintf(stderr, "no page was drawn\n");
        return 1;
    }
    if (mode == u"pdf")
        watch.pages = pdfPages(pdf);
    // The child runs in the planners' locale: the figure goes out with a point.
    if (watch.keptKiB > 0)
        std::printf("paginas guardadas KiB %lld\n", watch.keptKiB);
    if (watch.planReady >= 0)
        std::printf("plano %s\n", qPrintable(QString::number(watch.planReady, 'f', 4)));
    std::printf("resultado %s %d\n", qPrintable(QString::number(seconds, 'f', 4)), watch.pages);
    return 0;
}
