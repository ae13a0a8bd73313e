/*
 * Writes small in-memory plans as CSV through ReportOutput into a buffer and compares the bytes
 * with expected lines, after one test of the options' own JSON form. Two switches are combined:
 * one line per service instead of the printed layout, and the spreadsheet form with its byte order
 * mark and plain numbers. The default QLocale is shared state that decides the separator and the
 * number format, so init() sets it to Brazilian Portuguese before each row and forms() may change
 * it freely.
 */
#include "report/ReportCatalog.h"
#include "report/ReportOutput.h"
#include "tests/report/support/ReportFixture.h"
#include "tests/report/support/ShippedPlan.h"
#include "tests/support/ErrorText.h"

#include <QBuffer>
#include <QLocale>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The daily leg (1,234 passengers) with two EXEC services and one ECON service, a Saturday
// leg with one ECON service; `fraction` is 12.5 as the plan wrote it in its locale.
std::unique_ptr<ClientDataset> twoLegs(const QString& fraction)
{
    // Goes into the dataset before the daily leg. Fields not set here or below keep the fixture's
    // defaults, such as flight 1234 of the daily leg.
    fixture::Row saturday;
    saturday.day = u"8"_s;
    saturday.dayName = u"Sábado"_s;
    saturday.date = QDate(2024, 3, 9);
    saturday.flight = u"95"_s;
    // The classes go by position: the empty first list means no EXEC service, the second is ECON.
    saturday.classes = {{}, {{u"LAN01"_s, u"Lanche"_s, u"90"_s, u"I"_s}}};
    fixture::Row daily;
    daily.passengers = 1234;
    // One description holds a semicolon and the other a comma, so under either separator one of
    // them needs quotes and the other does not.
    daily.classes = {{{u"REF01"_s, u"Refeição; quente"_s, u"12"_s, u"I"_s},
                      {u"BEB02"_s, u"Bebida, fria"_s, fraction, u"V"_s}},
                     {{u"LAN01"_s, u"Lanche"_s, u"150"_s, u"I"_s}}};
    return fixture::dataset(fixture::standardClasses(), {saturday, daily});
}

// Gives the exact bytes, mark and line ends included. The empty third argument leaves the header
// values out.
QByteArray csv(const ReportDefinition& definition, const ClientDataset& data)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ReportOutput(definition, data, {}).writeCsv(buffer);
    return buffer.data();
}

// The UTF-8 byte order mark, three bytes. Callers take it off before splitting lines, or it would
// stick to the first cell.
const QByteArray bom("\xEF\xBB\xBF");

} // namespace

// The CSV options of a report definition: one line per service, and the spreadsheet form.
class TestCsvOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void optionsReadAndWrite()
    {
        const ReportDefinition shipped = fixture::shippedPlan();
        QCOMPARE(shipped.csv, ReportCsvOptions());
        // Definitions without options are written as before: no "csv" entry.
        QVERIFY(!shipped.toJson().contains("\"csv\""));
        ReportDefinition d = shipped;
        // The first switch is linhaPorServico, the second the spreadsheet form; the other tests
        // fill the options in this order too.
        d.csv = {true, true};
        QCOMPARE(ReportDefinition::fromJson(d.toJson(), u"x.json"_s), d);
        const QString error = errorOf([] {
            // Holds two mistakes, a text where a boolean belongs and an unknown key, and both must
            // appear in the one message: the loader does not stop at the first.
            ReportDefinition::fromJson(R"({"csv": {"planilha": "sim", "bom": true}})", u"x.json"_s);
        });
        QVERIFY2(error.contains(u"\"planilha\" deve ser true ou false"_s), qPrintable(error));
        QVERIFY2(error.contains(u"campo desconhecido \"bom\""_s), qPrintable(error));
    }

    // Each form under a comma and a point locale: the mark, the separator, the line count and
    // the line of the BEB02 service.
    void forms_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("perService");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("fraction");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("line");
        const QLocale comma(QLocale::Portuguese, QLocale::Brazil);
        const QLocale point(QLocale::English, QLocale::UnitedStates);
        // Four lines: the header, two for the daily leg, whose classes stand side by side (the
        // longer has 2 services), and one for Saturday. BEB02 is the second EXEC service with no
        // ECON service beside it, hence the four empty cells at the end.
        QTest::newRow("as printed, comma")
            << comma << false << false << u"12,5"_s << false << 4
            << u"Diário - 06/03/2024;KIV LINHAS AÉREAS;1234;GRU;09:30;11:45;B738;1.234;BEB02;"
               "Bebida, fria;12,5;V;;;;"_s;
        // The passengers lose their grouping, 1.234 becoming 1234, while 12,5 keeps the decimal
        // comma of the locale. The earlier 1234 is the flight number and is the same in both
        // forms.
        QTest::newRow("as printed, sheet, comma")
            << comma << false << true << u"12,5"_s << true << 4
            << u"Diário - 06/03/2024;KIV LINHAS AÉREAS;1234;GRU;09:30;11:45;B738;1234;BEB02;"
               "Bebida, fria;12,5;V;;;;"_s;
        // With a point locale the separator is a comma, so "Bebida, fria" now needs quotes.
        QTest::newRow("as printed, sheet, point")
            << point << false << true << u"12.5"_s << true << 4
            << u"Diário - 06/03/2024,KIV LINHAS AÉREAS,1234,GRU,09:30,11:45,B738,1234,BEB02,"
               "\"Bebida, fria\",12.5,V,,,,"_s;
        // Five lines: the header and one for each of the 3 + 1 services. The leg's values are
        // repeated on each line, and the class has its own column in place of cells side by side.
        QTest::newRow("per service, comma")
            << comma << true << false << u"12,5"_s << false << 5
            << u"KV;KIV LINHAS AÉREAS;1234;01;GRU;09:30;11:45;B738;1.234;Diário;06/03/2024;EXEC;"
               "BEB02;Bebida, fria;12,5;V"_s;
        QTest::newRow("per service, sheet, comma")
            << comma << true << true << u"12,5"_s << true << 5
            << u"KV;KIV LINHAS AÉREAS;1234;01;GRU;09:30;11:45;B738;1234;Diário;06/03/2024;EXEC;"
               "BEB02;Bebida, fria;12,5;V"_s;
        QTest::newRow("per service, sheet, point")
            << point << true << true << u"12.5"_s << true << 5
            << u"KV,KIV LINHAS AÉREAS,1234,01,GRU,09:30,11:45,B738,1234,Diário,06/03/2024,EXEC,"
               "BEB02,\"Bebida, fria\",12.5,V"_s;
    }
    void forms()
    {
        QFETCH(QLocale, locale);
        QFETCH(bool, perService);
        QFETCH(bool, sheet);
        QFETCH(QString, fraction);
        QFETCH(bool, marked);
        QFETCH(int, lines);
        QFETCH(QString, line);
        // Must come before the CSV is written, as the writer takes its separator and number format
        // from the default locale.
        QLocale::setDefault(locale);
        ReportDefinition d = fixture::shippedPlan();
        d.csv = {perService, sheet};
        QByteArray out = csv(d, *twoLegs(fraction));
        QCOMPARE(out.startsWith(bom), marked);
        if (marked)
            out.remove(0, bom.size());
        // The last line ends with CRLF too; skipping empty parts drops the empty piece behind it,
        // which would add one to the count.
        const QStringList all = QString::fromUtf8(out).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(all.size(), lines);
        // Looks for the whole line among the lines, not for a fragment of one.
        QVERIFY2(all.contains(line), qPrintable(all.join(u'\n')));
    }

    // In the spreadsheet form a text of the data never becomes a formula; numbers stay numbers.
    void formulaLikeTexts_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("written");
        // An apostrophe is put first, then the usual CSV quoting applies: the inner quotes are
        // doubled and the cell is wrapped, giving "'=HIPERLINK(""x"")".
        QTest::newRow("formula, sheet")
            << true << u"=HIPERLINK(\"x\")"_s << u"\"'=HIPERLINK(\"\"x\"\")\""_s;
        QTest::newRow("at sign, sheet") << true << u"@bordo"_s << u"'@bordo"_s;
        // Begins with a sign as a formula may, but reads as a number, so it gets no apostrophe.
        QTest::newRow("negative number, sheet") << true << u"-5"_s << u"-5"_s;
        QTest::newRow("formula, plain") << false << u"=1+2"_s << u"=1+2"_s;
    }
    void formulaLikeTexts()
    {
        QFETCH(bool, sheet);
        QFETCH(QString, description);
        QFETCH(QString, written);
        fixture::Row leg;
        leg.classes = {{{u"REF01"_s, description, u"12"_s, u"I"_s}}, {}};
        ReportDefinition d = fixture::shippedPlan();
        d.csv = {true, sheet};
        QByteArray out = csv(d, *fixture::dataset(fixture::standardClasses(), {leg}));
        if (sheet)
            out.remove(0, bom.size());
        const QStringList lines = QString::fromUtf8(out).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // Compares the last four cells of the service's line. The semicolons hold because init()
        // has set a comma locale.
        QVERIFY2(lines[1].endsWith(u";REF01;"_s + written + u";12;I"_s), qPrintable(lines[1]));
    }

    // The per-service form has one line per service of every class, and a header.
    void perServiceLineCount_data()
    {
        QTest::addColumn<int>("executive");
        QTest::addColumn<int>("economy");
        QTest::newRow("one class") << 7 << 0;
        // The classes differ in length on purpose: 1 + 2 * (40 + 3) = 87 lines. Lines shared
        // between classes, as in the printed layout, would give 1 + 2 * 40 = 81.
        QTest::newRow("both classes") << 40 << 3;
    }
    void perServiceLineCount()
    {
        QFETCH(int, executive);
        QFETCH(int, economy);
        fixture::Row a;
        a.classes = {fixture::services(u"REF"_s, executive), fixture::services(u"LAN"_s, economy)};
        fixture::Row b = a;
        b.flight = u"4321"_s;
        ReportDefinition d = fixture::shippedPlan();
        d.csv.linhaPorServico = true;
        const QByteArray out = csv(d, *fixture::dataset(fixture::standardClasses(), {a, b}));
        // Counts line ends rather than lines, so the last line must be terminated as well.
        QCOMPARE(int(out.count("\r\n")), 1 + 2 * (executive + economy));
    }
};

QTEST_MAIN(TestCsvOptions)
#include "tst_csvoptions.moc"
