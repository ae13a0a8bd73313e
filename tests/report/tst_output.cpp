/*
 * Runs fixture datasets through ReportOutput as CSV, PDF and printer output and checks what comes
 * out. The CSV must match a stored file byte for byte, while PDFs are turned back into text or
 * page counts by the poppler tools, and those tests are skipped when the tool is missing. Another
 * test hands writeFile a FIFO or a device and expects a HostError. The default locale is set once
 * before the tests, and files are written to a temporary directory belonging to the test.
 */
#include "base/HostError.h"
#include "report/ReportCatalog.h"
#include "report/ReportOutput.h"
#include "tests/report/support/ReportFixture.h"
#include "tests/report/support/ShippedPlan.h"

#include <QBuffer>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two legs: one with two EXEC services and one ECON service, one on Saturday with ECON only.
std::unique_ptr<ClientDataset> twoLegs()
{
    fixture::Row saturday;
    saturday.day = u"8"_s;
    saturday.dayName = u"Sábado"_s;
    saturday.date = QDate(2024, 3, 9);
    saturday.flight = u"95"_s;
    // The outer list has one entry per class in the order of standardClasses(), so the empty first
    // entry means no EXEC service.
    saturday.classes = {{}, {{u"LAN01"_s, u"Lanche"_s, u"90"_s, u"I"_s}}};
    fixture::Row daily;
    // The semicolon, the double quotes and the decimal comma in these values are what CSV quoting
    // has to cope with. Fields not set here keep the fixture's defaults.
    daily.classes = {{{u"REF01"_s, u"Refeição; quente"_s, u"12"_s, u"I"_s},
                      {u"BEB02"_s, u"Bebida \"fria\""_s, u"12,5"_s, u"V"_s}},
                     {{u"LAN01"_s, u"Lanche"_s, u"150"_s, u"I"_s}}};
    // The dataset holds the Saturday leg first; the printout sorts by day code.
    return fixture::dataset(fixture::standardClasses(), {saturday, daily});
}

} // namespace

// What leaves the engine: the PDF (read back with pdftotext) and the CSV.
class TestOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins number and date formats, so that results such as 09/03/2024 don't depend on the
    // machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void csvMatchesFixture()
    {
        const auto ds = twoLegs();
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ReportOutput(fixture::shippedPlan(), *ds, {}).writeCsv(buffer);
        QFile expected(QStringLiteral(KIV_SOURCE_DIR "/tests/report/fixtures/plano.csv"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const QByteArray want = expected.readAll();
        // QCOMPARE shows only a shortened hex form of long byte arrays, so the whole text is
        // logged first on a mismatch.
        if (buffer.data() != want)
            qWarning().noquote() << QString::fromUtf8(buffer.data());
        QCOMPARE(buffer.data(), want);
    }

    // Accented words survive into the PDF; a 40-line row in a large font spans two pages.
    void pdfTextReadsBack()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const auto small = twoLegs();
        fixture::Row big;
        big.flight = u"4040"_s;
        // Forty services in one class make a single leg 40 lines high, so the page break has to
        // fall inside the leg.
        big.classes = {fixture::services(u"REF"_s, 40), {}};
        const auto ds = fixture::dataset(fixture::standardClasses(), {big});
        ReportDefinition def = fixture::shippedPlan();
        def.fonts.bodySize = 14;
        def.columns = {{u"NRVOO"_s, u"Vôo"_s, 30}};
        def.classColumns = {{u"CDSERV"_s, u"Código"_s, 30}};
        QTemporaryDir tmp;
        const QString smallPdf = tmp.filePath(u"plano.pdf"_s);
        const QString bigPdf = tmp.filePath(u"grande.pdf"_s);
        ReportOutput(fixture::shippedPlan(), *small, {u"0001"_s, u"Cozinha São João"_s, {}, {}})
            .writeFile(smallPdf);
        // Kept in a variable, since its own page count is compared with the PDF's below.
        const ReportOutput bigOutput(def, *ds, {});
        bigOutput.writeFile(bigPdf);

        auto text = [](const QString& pdf) {
            QProcess p;
            // The final "-" sends the text to standard output, and the explicit encoding keeps
            // accented letters comparable.
            p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const QString smallText = text(smallPdf);
        for (const QString& word :
             {u"Refeição"_s, u"Sábado - 09/03/2024"_s, u"Vôo"_s, u"Cozinha São João"_s,
              u"Plano de Abastecimento Global"_s, u"09:30"_s, u"Página 1 de 1"_s})
            QVERIFY2(smallText.contains(word), qPrintable(word));
        const QString bigText = text(bigPdf);
        QCOMPARE(bigOutput.document().pageCount(), 2);
        QCOMPARE(bigText.count(u'\f'), 2); // pdftotext ends every page with a form feed
        QVERIFY(bigText.contains(u"Página 2 de 2"_s));
        // The first and the last service must both be there: nothing is lost around the page
        // break.
        QVERIFY(bigText.contains(u"REF01"_s) && bigText.contains(u"REF40"_s));
    }

    // A name that is no regular file (a device, a FIFO) is refused, and stays what it was:
    // a temporary file renamed over it would put a regular file in its place (as root, even
    // in /dev).
    void nonRegularTargetIsRefused_data()
    {
        QTest::addColumn<QString>("target"); // "FIFO": a FIFO made here
        QTest::addColumn<QString>("suffix");
        QTest::newRow("FIFO, PDF") << u"FIFO"_s << u"pdf"_s;
        QTest::newRow("FIFO, CSV") << u"FIFO"_s << u"csv"_s;
        QTest::newRow("/dev/full") << u"/dev/full"_s << QString();
        QTest::newRow("/dev/null") << u"/dev/null"_s << QString();
    }
    void nonRegularTargetIsRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, suffix);
        QTemporaryDir tmp;
        if (target == u"FIFO") {
            // The suffix gives the FIFO a name that looks like an ordinary PDF or CSV target.
            // Device rows keep their path and leave the suffix empty.
            target = tmp.filePath(u"fila."_s + suffix);
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        }
        const QFileInfo before(target);
        // Checks the precondition: a target that didn't exist, or was a regular file, would prove
        // nothing.
        QVERIFY(before.exists() && !before.isFile());
        const auto ds = twoLegs();
        try {
            ReportOutput(fixture::shippedPlan(), *ds, {}).writeFile(target);
            // Reached only if writeFile returns normally; QFAIL then ends the test.
            QFAIL("written");
        } catch (const HostError& e) {
            QVERIFY2(e.message().contains(u"não é um arquivo comum"_s), qPrintable(e.message()));
        }
        // A new QFileInfo is built because the earlier one may hold cached attributes from before
        // the write.
        QVERIFY(QFileInfo::exists(target) && !QFileInfo(target).isFile());
        // QDir::Files doesn't list a FIFO, so the list is empty unless a regular file, hidden or
        // not, was left beside it.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Printing honours the page range chosen in the print dialog.
    void printPageRange()
    {
        if (QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        fixture::Row big;
        big.classes = {fixture::services(u"REF"_s, 200), {}};
        const auto ds = fixture::dataset(fixture::standardClasses(), {big});
        const ReportOutput output(fixture::shippedPlan(), *ds, {});
        // With three or more pages, page 2 has neighbours on both sides, so printing too much in
        // either direction shows.
        QVERIFY(output.document().pageCount() >= 3);
        QTemporaryDir tmp;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(tmp.filePath(u"pagina2.pdf"_s));
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 2);
        output.print(printer);
        QProcess p;
        p.start(u"pdfinfo"_s, {printer.outputFileName()});
        p.waitForFinished(30000);
        // The newline after the 1 keeps counts such as 10 from matching.
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                    .contains(QRegularExpression(u"Pages:\\s+1\\n"_s)));
        QProcess text;
        text.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, printer.outputFileName(), u"-"_s});
        text.waitForFinished(30000);
        // The footer keeps the page number of the whole document, although the printed file holds
        // a single page.
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(u"Página 2 de"_s));
    }
};

// Laying out pages needs fonts, and these need a GUI application object, which QTEST_MAIN creates.
QTEST_MAIN(TestOutput)
#include "tst_output.moc"
