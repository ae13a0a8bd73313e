#include "host/MessageService.h"
#include "report/ReportDialogs.h"
#include "report/ReportEngine.h"
#include "report/ReportLayout.h"
#include "report/ReportOutput.h"
#include "report/ReportPageFeed.h"
#include "reportui/QtReportDialogs.h"
#include "reportui/ReportPreviewDialog.h"
#include "reportui/ReportPreviewView.h"
#include "tests/report/support/ReportFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString definitionFile =
    QStringLiteral(KIV_SOURCE_DIR "/reports/Kiv330/Plano de Abastecimento Global.json");

// A plan of `legs` legs, three services in each class: about four legs a page.
std::unique_ptr<ClientDataset> plan(int legs)
{
    QList<fixture::Row> rows;
    for (int i = 0; i < legs; ++i) {
        fixture::Row r;
        r.flight = QString::number(1000 + i);
        r.classes = {fixture::services(u"E"_s, 3), fixture::services(u"Y"_s, 3)};
        rows << r;
    }
    return fixture::dataset(fixture::standardClasses(), rows);
}

ReportDefinition definition()
{
    QFile file(definitionFile);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no definition");
    return ReportDefinition::fromJson(file.readAll(), definitionFile);
}

// A layout the test holds: the first `first` pages at once, the rest once released, each a
// page of `real` in turn with its page number in place.
struct HeldLayout
{
    QList<ReportPage> real;
    QList<int> numberItems;
    int first = 1;
    int total = 5;
    QSemaphore release;
    std::atomic<int> added = 0;

    explicit HeldLayout(const ReportOutput& output)
    {
        ReportLayout(output.definition(), output.data(), {})
            .runUncounted([this](int, ReportPage&& page, int item) {
                real << page;
                numberItems << item;
                return true;
            });
    }
    ReportPreviewDialog::Layout layout()
    {
        return [this](ReportPageFeed& feed) {
            for (int i = 0; i < total; ++i) {
                if (i == first)
                    release.acquire();
                const auto n = i % real.size();
                if (!feed.add(real.at(n), numberItems.at(n)))
                    return;
                ++added;
            }
            feed.finish(total);
        };
    }
};

// Print and page set-up without a window: the printer writes a PDF of the pages `from`-`to`.
class PdfDialogs : public QtReportDialogs
{
public:
    QString file;
    int from = 0;
    int to = 0;
    bool setupPrinter(QPrinter& printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
        return true;
    }
    bool setupPage(QPrinter&) override
    {
        ++pageSetups;
        return true;
    }
    int pageSetups = 0;
};

// The pages of a PDF as images (pdftoppm), at a resolution fine enough to see a glyph moved.
QList<QImage> pdfImages(const QString& pdf, const QString& prefix)
{
    QProcess p;
    p.start(u"pdftoppm"_s, {u"-r"_s, u"60"_s, u"-png"_s, pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QList<QImage> images;
    const QFileInfo info(prefix);
    for (const QFileInfo& f :
         QDir(info.path()).entryInfoList({info.fileName() + u"-*.png"_s}, QDir::Files, QDir::Name))
        images << QImage(f.filePath());
    return images;
}

qint64 residentKiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

} // namespace

// "Visualizar": page 1 on the screen before the layout is through, the count once it is, the
// navigation and zoom a reader uses, printing from the preview as "Imprimir" prints, and
// memory that does not grow with the pages looked at.
class TestPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<ClientDataset> m_data = plan(60);
    ReportOutput m_output{definition(), *m_data, {}};
    HeadlessReportDialogs m_headless;

    QAction* action(ReportPreviewDialog& d, const QString& name)
    {
        auto* a = d.findChild<QAction*>(name);
        if (!a)
            qFatal("no action %s", qPrintable(name));
        return a;
    }
    QString pageTotal(ReportPreviewDialog& d)
    {
        return d.findChild<QLabel*>(u"pageTotal"_s)->text();
    }

private Q_SLOTS:
    void init() { MessageService::install(std::make_shared<RecordingMessageService>()); }
    void cleanup() { MessageService::install(nullptr); }

    // Page 1 is drawn while the later pages wait; "…" stands for the count until it is known.
    void firstPageBeforeTheRest()
    {
        HeldLayout held(m_output);
        ReportPreviewDialog dialog(m_output, m_headless, nullptr, held.layout());
        // A failed check still lets the layout end, so the window can close.
        const auto releaseAll = qScopeGuard([&] { held.release.release(); });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY(dialog.view()->pagesOnSurface().contains(0));
        QCOMPARE(held.added.load(), 1);
        QCOMPARE(dialog.feed().count(), -1);
        QCOMPARE(dialog.statusText(), u"Página 1 de …"_s);
        QCOMPARE(pageTotal(dialog), u"/ …"_s);
        QCOMPARE(dialog.findChild<QLabel*>(u"pageStatus"_s)->text(), u"Página 1 de …"_s);
        held.release.release();
        QTRY_COMPARE(dialog.findChild<QLabel*>(u"pageStatus"_s)->text(), u"Página 1 de 5"_s);
        QCOMPARE(pageTotal(dialog), u"/ 5"_s);
        QCOMPARE(dialog.statusText(), u"Página 1 de 5"_s);
        // The header printed on the page follows the count.
        ReportPage first = dialog.feed().page(0);
        QVERIFY(std::any_of(first.items.begin(), first.items.end(),
                            [](const ReportItem& i) { return i.text == u"Página 1 de 5"_s; }));
    }

    // A layout that fails (a definition naming a column the plan lacks) says why and closes
    // the window.
    void layoutFailure()
    {
        auto shown = std::make_shared<RecordingMessageService>();
        MessageService::install(shown);
        ReportDefinition bad = definition();
        bad.columns.first().field = u"NAOEXISTE"_s;
        const ReportOutput output(bad, *m_data, {});
        ReportPreviewDialog dialog(output, m_headless);
        dialog.show();
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(shown->errors().size(), 1);
        QVERIFY2(shown->errors().first().contains(u"NAOEXISTE"_s),
                 qPrintable(shown->errors().first()));
    }

    // Every way of moving through the pages, by key, by button and by the page box.
    void navigation_data()
    {
        QTest::addColumn<QString>("arrangement");
        QTest::addColumn<QStringList>("steps"); // key:<name>, act:<action>, box:<number>
        QTest::addColumn<QList<int>>("pages");  // the current page after each step (1-based)
        QTest::newRow("keys") << u"singlePage"_s
                              << QStringList{u"key:PgDown"_s, u"key:PgDown"_s, u"key:End"_s,
                                             u"key:PgUp"_s, u"key:Home"_s}
                              << QList<int>{2, 3, 10, 9, 1};
        QTest::newRow("buttons") << u"singlePage"_s
                                 << QStringList{u"act:nextPage"_s, u"act:lastPage"_s,
                                                u"act:previousPage"_s, u"act:firstPage"_s,
                                                u"act:previousPage"_s}
                                 << QList<int>{2, 10, 9, 1, 1};
        QTest::newRow("page box") << u"singlePage"_s
                                  << QStringList{u"box:7"_s, u"box:99"_s, u"box:1"_s}
                                  << QList<int>{7, 10, 1};
        QTest::newRow("facing") << u"facingPages"_s
                                << QStringList{u"key:PgDown"_s, u"key:PgDown"_s, u"key:PgUp"_s}
                                << QList<int>{3, 5, 3};
        QTest::newRow("overview") << u"overview"_s
                                  << QStringList{u"key:PgDown"_s, u"key:End"_s, u"key:Home"_s}
                                  << QList<int>{2, 10, 1};
    }
    void navigation()
    {
        QFETCH(QString, arrangement);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, pages);
        HeldLayout held(m_output);
        held.total = 10;
        held.first = 10;
        ReportPreviewDialog dialog(m_output, m_headless, nullptr, held.layout());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(dialog.feed().count(), 10);
        action(dialog, arrangement)->trigger();
        const QHash<QString, Qt::Key> keys{{u"PgDown"_s, Qt::Key_PageDown},
                                           {u"PgUp"_s, Qt::Key_PageUp},
                                           {u"Home"_s, Qt::Key_Home},
                                           {u"End"_s, Qt::Key_End}};
        auto* box = dialog.findChild<QLineEdit*>(u"pageBox"_s);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString kind = steps[i].section(u':', 0, 0);
            const QString what = steps[i].section(u':', 1);
            if (kind == u"key")
                QTest::keyClick(dialog.view(), keys.value(what));
            else if (kind == u"act")
                action(dialog, what)->trigger();
            else {
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, what);
                QTest::keyClick(box, Qt::Key_Return);
            }
            QCOMPARE(dialog.view()->currentPage() + 1, pages[i]);
            QCOMPARE(dialog.statusText(), u"Página %1 de 10"_s.arg(pages[i]));
            QCOMPARE(box->text(), QString::number(pages[i]));
            QTRY_VERIFY2(dialog.view()->pagesOnSurface().contains(pages[i] - 1),
                         qPrintable(steps[i]));
        }
        QCOMPARE(action(dialog, u"firstPage"_s)->isEnabled(), pages.last() > 1);
        QCOMPARE(action(dialog, u"lastPage"_s)->isEnabled(), pages.last() < 10);
    }

    // Each zoom and arrangement: the zoom it leaves and the pages it puts side by side.
    void zoom_data()
    {
        QTest::addColumn<QString>("step"); // act:<action>, wheel:+1/-1 (with Ctrl), zoom:<text>
        QTest::addColumn<double>("from");  // the zoom before, set as the box sets it
        QTest::addColumn<double>("zoom");  // after; 0: fitted, checked by the pages' width
        QTest::addColumn<int>("side");     // pages drawn side by side on the first row
        QTest::newRow("zoom in") << u"act:zoomIn"_s << 100.0 << 125.0 << 1;
        QTest::newRow("zoom out") << u"act:zoomOut"_s << 100.0 << 75.0 << 1;
        QTest::newRow("zoom in at the top") << u"act:zoomIn"_s << 400.0 << 400.0 << 1;
        QTest::newRow("zoom out at the bottom") << u"act:zoomOut"_s << 10.0 << 10.0 << 5;
        QTest::newRow("ctrl wheel up") << u"wheel:+1"_s << 50.0 << 67.0 << 1;
        QTest::newRow("ctrl wheel down") << u"wheel:-1"_s << 50.0 << 33.0 << 2;
        QTest::newRow("zoom box") << u"zoom:150"_s << 50.0 << 150.0 << 1;
        QTest::newRow("fit width") << u"act:fitWidth"_s << 25.0 << 0.0 << 1;
        QTest::newRow("fit page") << u"act:fitPage"_s << 25.0 << 0.0 << 1;
        QTest::newRow("facing pages") << u"act:facingPages"_s << 100.0 << 0.0 << 2;
        QTest::newRow("overview") << u"act:overview"_s << 100.0 << 0.0 << 4;
        QTest::newRow("one page") << u"act:singlePage"_s << 10.0 << 0.0 << 1;
    }
    void zoom()
    {
        QFETCH(QString, step);
        QFETCH(double, from);
        QFETCH(double, zoom);
        QFETCH(int, side);
        HeldLayout held(m_output);
        held.total = 12;
        held.first = 12;
        ReportPreviewDialog dialog(m_output, m_headless, nullptr, held.layout());
        dialog.resize(900, 650);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE(dialog.feed().count(), 12);
        ReportPreviewView* view = dialog.view();
        if (step == u"act:singlePage"_s)
            action(dialog, u"overview"_s)->trigger();
        view->setZoom(from);
        const QString kind = step.section(u':', 0, 0);
        const QString what = step.section(u':', 1);
        if (kind == u"act")
            action(dialog, what)->trigger();
        else if (kind == u"wheel") {
            const QPoint at = view->viewport()->rect().center();
            QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), {}, {0, what.toInt() * 120},
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view->viewport(), &wheel);
        } else {
            auto* box = dialog.findChild<QComboBox*>(u"zoomBox"_s);
            box->lineEdit()->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), what);
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        }
        QTest::qWait(0);
        view->viewport()->repaint();
        const QSizeF points = dialog.feed().pageSetup().pageSizePoints;
        const double pageWidth = points.width() * view->zoom() / 100.0 * view->logicalDpiX() / 72;
        const int viewWidth = view->viewport()->width();
        if (zoom > 0) {
            QCOMPARE(qRound(view->zoom()), qRound(zoom));
            QCOMPARE(view->fit(), ReportPreviewView::Fit::None);
        } else if (what == u"fitPage") {
            const double pageHeight =
                points.height() * view->zoom() / 100.0 * view->logicalDpiY() / 72;
            QVERIFY2(pageHeight <= view->viewport()->height() && pageWidth <= viewWidth,
                     qPrintable(QString::number(view->zoom())));
            QVERIFY(pageHeight > view->viewport()->height() * 0.85 || pageWidth > viewWidth * 0.85);
        } else {
            // Fitted across the width: the row fits, and one step of resolution more (the view
            // draws at whole dots per inch) with the 16-pixel gaps around the pages would not.
            const double stepWidth = points.width() / 72;
            QVERIFY2(side * pageWidth <= viewWidth &&
                         side * (pageWidth + stepWidth) + (side + 1) * 16 > viewWidth,
                     qPrintable(QString::number(view->zoom())));
        }
        // Side by side: the first row's pages, all on the surface.
        view->showPage(0);
        view->viewport()->repaint();
        for (int i = 0; i < side; ++i)
            QVERIFY2(view->pagesOnSurface().contains(i), qPrintable(QString::number(i)));
        QCOMPARE(dialog.findChild<QComboBox*>(u"zoomBox"_s)->currentText(),
                 u"%1%"_s.arg(qRound(view->zoom())));
    }

    // Printing pages 2 to 3 from the preview (Ctrl+P) gives the pages "Imprimir" gives for
    // the same range, compared as images.
    void printRange()
    {
        if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        const QString reports = m_tmp.filePath(u"reports/Kiv330"_s);
        QDir().mkpath(reports);
        QFile::copy(definitionFile, reports + u"/Plano de Abastecimento Global.json"_s);
        auto dialogs = std::make_shared<PdfDialogs>();
        dialogs->from = 2;
        dialogs->to = 3;
        ReportEngine engine;
        engine.setReportsDirectory(m_tmp.filePath(u"reports"_s));
        engine.setUserReportsDirectory(m_tmp.filePath(u"user"_s));
        engine.setReportCode(u"Kiv330"_s);
        engine.setDataSet(m_data.get());
        engine.setDialogs(dialogs);
        engine.setReportName(u"Plano de Abastecimento Global"_s);
        engine.setClock([] { return QDateTime(QDate(2024, 3, 6), QTime(9, 30)); });

        QVERIFY2(m_output.pageCount() >= 4, qPrintable(QString::number(m_output.pageCount())));
        dialogs->file = m_tmp.filePath(u"imprimir.pdf"_s);
        engine.print();
        dialogs->file = m_tmp.filePath(u"visualizar.pdf"_s);
        bool driven = false;
        QTimer::singleShot(0, this, [&] {
            auto* preview = qobject_cast<ReportPreviewDialog*>(QApplication::activeModalWidget());
            QVERIFY(preview);
            const auto close =
                qScopeGuard([&] { QTest::keyClick(preview->view(), Qt::Key_Escape); });
            QTRY_VERIFY(preview->view()->pagesOnSurface().contains(0));
            action(*preview, u"pageSetup"_s)->trigger();
            QTest::keySequence(preview->view(), QKeySequence::Print);
            driven = true;
        });
        engine.preview();
        QVERIFY(driven);
        QCOMPARE(dialogs->pageSetups, 1);
        const QList<QImage> printed =
            pdfImages(m_tmp.filePath(u"imprimir.pdf"_s), m_tmp.filePath(u"imprimir"_s));
        const QList<QImage> previewed =
            pdfImages(m_tmp.filePath(u"visualizar.pdf"_s), m_tmp.filePath(u"visualizar"_s));
        QCOMPARE(printed.size(), 2);
        QCOMPARE(previewed.size(), 2);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(printed[i] == previewed[i], qPrintable(u"page %1"_s.arg(i + 2)));
    }

    // Paging through 2,000 pages keeps a few drawn pages, not 2,000: memory stays within a
    // bound far below what drawing every page would take (a few MiB each).
    void memoryOverManyPages()
    {
        HeldLayout held(m_output);
        held.total = 2000;
        held.first = 2000;
        ReportPreviewDialog dialog(m_output, m_headless, nullptr, held.layout());
        dialog.resize(800, 600);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.feed().count(), 2000, 60000);
        ReportPreviewView* view = dialog.view();
        view->setZoom(100);
        view->viewport()->repaint();
        const qint64 before = residentKiB();
        for (int page = 1; page < 2000; ++page) {
            QTest::keyClick(view, Qt::Key_PageDown);
            view->viewport()->repaint();
            QVERIFY(view->pagesOnSurface().contains(page));
        }
        QCOMPARE(view->currentPage(), 1999);
        const qint64 grownMiB = (residentKiB() - before) / 1024;
        QVERIFY2(grownMiB < 60, qPrintable(u"grew %1 MiB"_s.arg(grownMiB)));
        QVERIFY2(view->pagesKept() <= 6, qPrintable(QString::number(view->pagesKept())));
        QVERIFY(dialog.feed().keptBytes() < 2000 * 16 * 1024);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
