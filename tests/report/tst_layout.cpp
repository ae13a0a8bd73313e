/*
 * Lays out the shipped plan definition over small fixture datasets and checks the resulting items,
 * by text, page, rectangle, row and font role, instead of a rendered page. A typical test builds
 * rows, turns them into a dataset, calls layout() and looks items up with find() or pageTexts().
 * The streamed test builds its inputs with layoutCase() and compares page-by-page output with the
 * whole document. Row sorting and value formatting are also tested directly, through ReportRows
 * and ReportFormatter. Expected texts are in Brazilian Portuguese form, so the default locale is
 * set before the first test.
 */
#include "base/HostError.h"
#include "report/ReportCatalog.h"
#include "report/ReportFormatter.h"
#include "report/ReportLayout.h"
#include "report/ReportRows.h"
#include "report/ReportTextMeasure.h"
#include "tests/report/support/ReportFixture.h"
#include "tests/report/support/ShippedPlan.h"

#include <QLocale>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds a copy of the item with its zero-based page, so a result stays valid after the document is
// gone.
struct Placed
{
    int page;
    ReportItem item;
};

// Matches the complete text of an item, so text wrapped over several items is not found as one.
// Results come in page order, then in item order within the page. No match gives an empty list, so
// callers that use first() rely on the text being there.
QList<Placed> find(const ReportDocument& doc, const QString& text)
{
    QList<Placed> out;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const ReportItem& i : doc.pages[p].items)
            if (i.kind == ReportItem::Text && i.text == text)
                out.append({p, i});
    return out;
}

// Keeps the order in which the layout added the items; groupBreaks() relies on this when it
// compares positions. The page is zero-based and must exist.
QStringList pageTexts(const ReportDocument& doc, int page)
{
    QStringList out;
    for (const ReportItem& i : doc.pages[page].items)
        if (i.kind == ReportItem::Text)
            out << i.text;
    return out;
}

// Fixed dates and a fixed clock keep the header predictable: the print time comes out as
// "06/03/2024 10:05" on any day the tests run.
ReportContext context()
{
    return {u"0001"_s, u"CENTRAL SÃO PAULO"_s, QDate(2024, 3, 6),
            QDateTime(QDate(2024, 3, 6), QTime(10, 5))};
}

// Lets a HostError from the layout through to the caller, which unknownFieldIsNamed() depends on.
ReportDocument layout(const ReportDefinition& def, const ClientDataset& ds)
{
    return ReportLayout(def, ds, context()).run();
}

// Reports of the shapes the tests below lay out: page breaks of every kind.
struct Case
{
    // Starts as the shipped plan; layoutCase() changes just the parts a case needs. Keeping the
    // definition and the data together lets both outlive the layouts made from them.
    ReportDefinition definition = fixture::shippedPlan();
    std::unique_ptr<ClientDataset> data;
};

// The names must match those in streamedPagesMatchWholeDocument_data(). An unknown name is not
// reported: it falls through every branch and gives a dataset without rows.
Case layoutCase(const QString& name)
{
    Case c;
    QList<fixture::Row> rows;
    // Appends to the rows already there, so a branch can add legs before or after a special row.
    // legs(2, 3) would add flights 1000 and 1001 with three services each in the first class and
    // none in the second.
    const auto legs = [&rows](int count, int lines) {
        for (int i = 0; i < count; ++i) {
            fixture::Row r;
            r.flight = QString::number(1000 + i);
            r.classes = {fixture::services(u"S%1-"_s.arg(i), lines), {}};
            rows << r;
        }
    };
    if (name == u"one row") {
        legs(1, 2);
    } else if (name == u"row split over pages" || name == u"rows moving whole") {
        // The same font size and columns as in pagination(), where 120 lines in one row take 4
        // pages and six rows of 15 lines take 3.
        c.definition.fonts.bodySize = 10;
        c.definition.columns = {{u"NRVOO"_s, u"Vôo"_s, 30}};
        c.definition.classColumns = {{u"CDSERV"_s, u"Código"_s, 30}};
        name == u"rows moving whole" ? legs(6, 15) : legs(1, 120);
    } else if (name.startsWith(u"group over pages")) {
        // One branch serves two cases: the name without the suffix keeps page numbers and the
        // other turns them off, which the streamed test checks on the last page.
        c.definition.header.pageNumber = !name.endsWith(u"no page numbers");
        legs(40, 8);
    } else if (name == u"day after a full page") {
        // Many one-line legs of one day come first, then a 15-line leg of another day, so the new
        // group has to find room after a well-filled page.
        legs(35, 1);
        fixture::Row sunday;
        sunday.day = u"2"_s;
        sunday.dayName = u"Domingo"_s;
        sunday.date = QDate(2024, 3, 10);
        sunday.classes = {fixture::services(u"DO"_s, 15), {}};
        rows << sunday;
    } else if (name == u"leg taller than a page") {
        fixture::Row r;
        // 600 words wrap into more lines than a page holds. The short leg added after it shows
        // whether the layout carries on.
        r.companyName = QStringList(600, u"AÉREA"_s).join(u' ');
        rows << r;
        legs(1, 1);
    }
    c.data = fixture::dataset(fixture::standardClasses(), rows);
    return c;
}

} // namespace

// The page layout of the work report: pages, breaks, alignment of service lines, headers.
class TestLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole run, for code that takes the default QLocale. The expected texts need
    // its separators: 1234 prints as "1.234" and 12345.5 as "12.345,5".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void oneRowHeaderAndFormats()
    {
        fixture::Row r;
        r.classes = {fixture::services(u"EX"_s, 2), fixture::services(u"EC"_s, 1)};
        // Four digits, so that the thousands separator is exercised: the expected text is "1.234".
        // The list lookup below compares whole items, so each expected string must come out as one
        // unbroken item.
        r.passengers = 1234;
        const auto ds = fixture::dataset(fixture::standardClasses(), {r});
        const ReportDocument doc = layout(fixture::shippedPlan(), *ds);
        QCOMPARE(doc.pageCount(), 1);
        QVERIFY(doc.pageSizePoints.width() > doc.pageSizePoints.height()); // landscape
        const QStringList texts = pageTexts(doc, 0);
        for (const QString& expected :
             {u"Plano de Abastecimento Global"_s, u"Filial: 0001 - CENTRAL SÃO PAULO"_s,
              u"Data de referência: 06/03/2024"_s, u"Página 1 de 1"_s,
              u"Impresso em 06/03/2024 10:05"_s, u"EXEC"_s, u"ECON"_s, u"Diário - 06/03/2024"_s,
              u"09:30"_s, u"11:45"_s, u"1.234"_s, u"KIV LINHAS AÉREAS"_s, u"Refeição quente 2"_s,
              u"Vôo"_s})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
    }

    // Blank header values come from the data: CDFILIAL and DTREF of the first row.
    void headerFallsBackToData()
    {
        const auto ds = fixture::dataset(fixture::standardClasses(), {fixture::Row()});
        const ReportDocument doc = ReportLayout(fixture::shippedPlan(), *ds, ReportContext()).run();
        const QStringList texts = pageTexts(doc, 0);
        // Being a whole-item match, this also proves that no dash or empty name follows the code
        // when the branch name is unknown.
        QVERIFY(texts.contains(u"Filial: 0001"_s));
        QVERIFY(texts.contains(u"Data de referência: 06/03/2024"_s));
        // The texts are joined because a list's contains() matches whole entries, while here just
        // the beginning of the text is known.
        QVERIFY(!texts.join(u' ').contains(u"Impresso em"_s)); // no clock given, no time printed
    }

    // Line k of every service column of a group stands on the same printed line, and the
    // next row starts below the longest group.
    void serviceLinesAlignAndRowGrowsToLongestGroup()
    {
        fixture::Row a;
        a.flight = u"100"_s;
        // Six lines against three makes the second group the longest, so it is the one that must
        // set the height of the row.
        a.classes = {fixture::services(u"EX"_s, 3), fixture::services(u"EC"_s, 6)};
        fixture::Row b;
        b.flight = u"200"_s;
        b.classes = {fixture::services(u"EX"_s, 1), {}};
        const auto ds = fixture::dataset(fixture::standardClasses(), {a, b});
        const ReportDocument doc = layout(fixture::shippedPlan(), *ds);
        QCOMPARE(doc.pageCount(), 1);
        for (int k = 1; k <= 3; ++k) {
            const QString code = u"EX0%1"_s.arg(k);
            // Row b prints EX01 as well, so matches are narrowed to row 0. When nothing matches,
            // the null rectangle has top 0 and the comparisons with c.top() fail.
            const auto rowA = [](const QList<Placed>& l) {
                for (const Placed& p : l)
                    if (p.item.row == 0)
                        return p.item.rect;
                return QRectF();
            };
            const QRectF c = rowA(find(doc, code));
            QVERIFY(!c.isNull());
            QCOMPARE(rowA(find(doc, u"Refeição quente %1"_s.arg(k))).top(), c.top());
            QCOMPARE(rowA(find(doc, QString::number(k * 10))).top(), c.top());
            // For k == 1 the previous code would be EX00, which does not exist, hence the
            // exemption. For k == 2 the line EX02 must stand below EX01.
            QVERIFY(c.top() > rowA(find(doc, u"EX0%1"_s.arg(k - 1))).top() || k == 1);
        }
        const QRectF lastOfA = find(doc, u"EC06"_s).first().item.rect;
        const QRectF flightB = find(doc, u"200"_s).first().item.rect;
        QVERIFY(flightB.top() >= lastOfA.bottom());
        // Both rows' leg columns start on their row's first line.
        QCOMPARE(find(doc, u"100"_s).first().item.rect.top(),
                 find(doc, u"EX01"_s).first().item.rect.top());
    }

    // Rows that do not fit move whole to the next page; a row taller than a page splits
    // between service lines and repeats its leg columns.
    void pagination_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("bodySize");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("split");
        QTest::newRow("one row") << 1 << 1 << 6.5 << 1 << false;
        QTest::newRow("40 lines fit a landscape page") << 1 << 40 << 6.5 << 1 << false;
        QTest::newRow("40 lines in a large font split") << 1 << 40 << 14.0 << 2 << true;
        QTest::newRow("120 lines split over pages") << 1 << 120 << 10.0 << 4 << true;
        // At size 10 the case above needs 4 pages for 120 lines, so a page holds roughly 30 to 39.
        // Two rows of 15 fit and a third would make 45, so six rows take 3 pages.
        QTest::newRow("rows of 15 lines move whole") << 6 << 15 << 10.0 << 3 << false;
    }
    void pagination()
    {
        QFETCH(int, rows);
        QFETCH(int, lines);
        QFETCH(double, bodySize);
        QFETCH(int, pages);
        QFETCH(bool, split);
        QList<fixture::Row> data;
        for (int i = 0; i < rows; ++i) {
            fixture::Row r;
            // Pads the number with zeros to three digits: row 0 is F000 and row 5 is F005. The
            // lookup further down must build the name in the same way.
            r.flight = u"F%1"_s.arg(i, 3, 10, QLatin1Char('0'));
            r.classes = {fixture::services(u"S%1-"_s.arg(i), lines), {}};
            data << r;
        }
        const auto ds = fixture::dataset(fixture::standardClasses(), data);
        ReportDefinition def = fixture::shippedPlan();
        def.fonts.bodySize = bodySize;
        // Columns wide enough for one text line per leg and per service.
        def.columns = {{u"NRVOO"_s, u"Vôo"_s, 30}};
        def.classColumns = {{u"CDSERV"_s, u"Código"_s, 30}};
        const ReportDocument doc = layout(def, *ds);
        QCOMPARE(doc.pageCount(), pages);
        // With 4 pages this looks for "Página 4 de 4", which must appear once. It fails if the
        // total was not yet known when the page number was written.
        QCOMPARE(find(doc, u"Página %1 de %2"_s.arg(pages).arg(pages)).size(), 1);
        for (int i = 0; i < rows; ++i) {
            const QList<Placed> legs = find(doc, u"F%1"_s.arg(i, 3, 10, QLatin1Char('0')));
            QSet<int> onPages;
            for (const Placed& p : legs)
                onPages.insert(p.page);
            // Every service line is printed exactly once, in order; the leg repeats on
            // every page its lines reach.
            int previousPage = 0;
            // A top of -1 lets the first line pass at any position on page 0. Both variables start
            // again for each row, so the order is checked within a row, not between rows.
            double previousTop = -1;
            QSet<int> servicePages;
            for (int k = 1; k <= lines; ++k) {
                const QList<Placed> s =
                    find(doc, u"S%1-%2"_s.arg(i).arg(k, 2, 10, QLatin1Char('0')));
                // Must come before s[0] is read, since a missing line gives an empty list.
                QCOMPARE(s.size(), 1);
                QVERIFY(s[0].page > previousPage ||
                        (s[0].page == previousPage && s[0].item.rect.top() > previousTop));
                previousPage = s[0].page;
                previousTop = s[0].item.rect.top();
                servicePages.insert(s[0].page);
            }
            // Equal sets rule out both faults: a page with service lines but no leg columns, and
            // leg columns repeated on a page that has none of the row's lines.
            QCOMPARE(onPages, servicePages);
            // A row that moves whole prints its leg once; a split row prints it more than once.
            QCOMPARE(legs.size() > 1, split);
            for (const Placed& s : legs)
                QVERIFY(s.item.rect.bottom() <= doc.pageSizePoints.height());
        }
    }

    // A group per day: its header before its rows, in day-code order, named again on a page
    // that carries on the same group.
    void groupBreaks()
    {
        QList<fixture::Row> data;
        // The days are given as 2, 1, 8 and expected as 1, 2, 8, so the order on the page cannot
        // simply be the order of the dataset.
        for (const auto& [day, name, date] : {std::tuple{u"2"_s, u"Domingo"_s, QDate(2024, 3, 10)},
                                              std::tuple{u"1"_s, u"Diário"_s, QDate(2024, 3, 6)},
                                              std::tuple{u"8"_s, u"Sábado"_s, QDate(2024, 3, 9)}}) {
            fixture::Row r;
            r.day = day;
            r.dayName = name;
            r.date = date;
            r.classes = {fixture::services(u"D%1-"_s.arg(day), 2), {}};
            data << r;
        }
        const auto ds = fixture::dataset(fixture::standardClasses(), data);
        const ReportDocument doc = layout(fixture::shippedPlan(), *ds);
        const QStringList texts = pageTexts(doc, 0);
        const qsizetype daily = texts.indexOf(u"Diário - 06/03/2024"_s);
        const qsizetype sunday = texts.indexOf(u"Domingo - 10/03/2024"_s);
        const qsizetype saturday = texts.indexOf(u"Sábado - 09/03/2024"_s);
        // indexOf() gives -1 for a missing text, so the test for daily >= 0 is needed; the
        // comparisons after it then imply that the other two were found.
        QVERIFY(daily >= 0 && daily < sunday && sunday < saturday);
        QVERIFY(texts.indexOf(u"D1-01"_s) > daily && texts.indexOf(u"D1-01"_s) < sunday);
        QVERIFY(texts.indexOf(u"D8-01"_s) > saturday);

        // One long group over several pages: every page names it at its top.
        QList<fixture::Row> many;
        for (int i = 0; i < 40; ++i) {
            fixture::Row r;
            r.flight = QString::number(1000 + i);
            r.classes = {fixture::services(u"M"_s, 8), {}};
            many << r;
        }
        const auto big = fixture::dataset(fixture::standardClasses(), many);
        const ReportDocument longDoc = layout(fixture::shippedPlan(), *big);
        QVERIFY(longDoc.pageCount() > 1);
        // The 40 rows share one day, so there is one group, and its header is expected once per
        // page.
        QCOMPARE(find(longDoc, u"Diário - 06/03/2024"_s).size(), longDoc.pageCount());
    }

    // A day that starts near the foot of a page with a tall leg: the day's name goes with
    // the leg to the next page instead of standing alone under the last day's rows.
    void groupHeaderNeverAlone()
    {
        // Where a page ends depends on font metrics, so the test does not aim at one row count. It
        // tries 41 fillers, from 20 to 60 rows, to move the start of Sunday across the foot of a
        // page.
        for (int filler = 20; filler <= 60; ++filler) {
            QList<fixture::Row> data;
            for (int i = 0; i < filler; ++i) {
                fixture::Row r;
                r.flight = QString::number(1000 + i);
                data << r;
            }
            fixture::Row sunday;
            sunday.day = u"2"_s;
            sunday.dayName = u"Domingo"_s;
            sunday.date = QDate(2024, 3, 10);
            sunday.flight = u"9999"_s;
            sunday.classes = {fixture::services(u"DO"_s, 15), {}};
            data << sunday;
            const auto ds = fixture::dataset(fixture::standardClasses(), data);
            const ReportDocument doc = layout(fixture::shippedPlan(), *ds);
            for (int p = 0; p < doc.pageCount(); ++p) {
                const QList<ReportItem>& items = doc.pages[p].items;
                for (qsizetype i = 0; i < items.size(); ++i) {
                    if (items[i].font != ReportFontRole::GroupHeader)
                        continue;
                    // Items of a data row carry its index, 0 or more. A header counts as followed
                    // when such an item comes after it on the same page, which relies on items
                    // being stored in print order.
                    const bool followed =
                        std::any_of(items.begin() + i + 1, items.end(),
                                    [](const ReportItem& x) { return x.row >= 0; });
                    if (!followed)
                        QFAIL(qPrintable(
                            u"%1 filler rows: \"%2\" alone at the foot of page %3"_s.arg(filler)
                                .arg(items[i].text)
                                .arg(p + 1)));
                }
            }
            // Catches a header printed at the foot of one page and again at the top of the next.
            QCOMPARE(find(doc, u"Domingo - 10/03/2024"_s).size(), 1);
        }
    }

    // A class without services in a row leaves its block blank; the row is one line high.
    void emptyClassGroups()
    {
        fixture::Row r;
        r.classes = {{}, {}};
        fixture::Row next;
        next.flight = u"999"_s;
        next.classes = {{}, fixture::services(u"EC"_s, 1)};
        const auto ds = fixture::dataset(fixture::standardClasses(), {r, next});
        const ReportDocument doc = layout(fixture::shippedPlan(), *ds);
        QVERIFY(!find(doc, u"EXEC"_s).isEmpty()); // the block is still headed
        int rowItems = 0;
        // Filtering on the row index leaves out page and column headers, so just what row 0 itself
        // prints is counted.
        for (const ReportItem& i : doc.pages[0].items)
            rowItems += i.row == 0 ? 1 : 0;
        QCOMPARE(rowItems, 7); // the seven leg columns, nothing else
        const double lineHeight =
            ReportTextMeasure(fixture::shippedPlan().fonts).lineHeight(ReportFontRole::Body);
        const double gap = find(doc, u"999"_s).first().item.rect.top() -
                           find(doc, u"1234"_s).first().item.rect.top();
        // The distance from the top of one row to the next must stay under two text lines. This
        // leaves room for spacing but not for a blank service line.
        QVERIFY(gap < 2 * lineHeight);
        // A dataset whose class list was empty prints the leg columns only.
        const auto bare = fixture::dataset({}, {fixture::Row()});
        QCOMPARE(layout(fixture::shippedPlan(), *bare).pageCount(), 1);
    }

    // Long company names wrap inside their column; the row grows with them.
    void longCompanyNamesWrap()
    {
        fixture::Row r;
        r.companyName = u"COMPANHIA BRASILEIRA DE TRANSPORTES AÉREOS REGIONAIS DO NORDESTE"_s;
        r.classes = {fixture::services(u"EX"_s, 1), {}};
        fixture::Row next;
        next.flight = u"7777"_s;
        const auto ds = fixture::dataset(fixture::standardClasses(), {r, next});
        const ReportDefinition def = fixture::shippedPlan();
        const ReportDocument doc = layout(def, *ds);
        const ReportTextMeasure measure(def.fonts);
        QStringList pieces;
        double bottom = 0;
        for (const ReportItem& i : doc.pages[0].items) {
            // Keeps the pieces of row 0 whose left edge is within 40 of the page's left side,
            // which picks out the company column. A change to the margin or the column order can
            // break this filter.
            if (i.row != 0 || i.rect.left() > 40)
                continue; // the company column is the first one
            pieces << i.text;
            // The text is measured with the same fonts as the layout; the 0.01 allows for rounding
            // in floating-point sums.
            QVERIFY(measure.width(i.text, ReportFontRole::Body) <= i.rect.width() + 0.01);
            bottom = std::max(bottom, i.rect.bottom());
        }
        QVERIFY(pieces.size() >= 3);
        // Joining with single spaces gives back the name just when the lines break at spaces, no
        // word is lost or cut, and the pieces are in reading order.
        QCOMPARE(pieces.join(u' '), r.companyName);
        QVERIFY(find(doc, u"7777"_s).first().item.rect.top() >= bottom);
    }

    // Leg columns taller than a whole page (a name of hundreds of words) end on the page
    // they start on; the layout goes on with the next row instead of adding pages forever.
    void legColumnsTallerThanAPage()
    {
        fixture::Row r;
        QStringList words;
        for (int i = 0; i < 600; ++i)
            words << u"AÉREA"_s;
        r.companyName = words.join(u' ');
        fixture::Row next;
        next.flight = u"7777"_s;
        const auto ds = fixture::dataset(fixture::standardClasses(), {r, next});
        const ReportDocument doc = layout(fixture::shippedPlan(), *ds);
        // An upper limit is enough here: the point is that the layout ends, and that the following
        // row is still printed, once.
        QVERIFY(doc.pageCount() <= 3);
        QCOMPARE(find(doc, u"7777"_s).size(), 1);
    }

    // The printout follows the definition's sort; the dataset keeps its own order.
    void sortLeavesDatasetOrder()
    {
        QList<fixture::Row> data;
        // Rows 0 to 3 are (2, AA, 10), (1, ZZ, 5), (1, AA, 123) and (1, AA, 95). Sorting by day,
        // company and then flight number gives 3, 2, 1, 0; comparing flights as text would put 123
        // before 95 and give 2, 3, 1, 0.
        for (const auto& [day, company, flight] :
             {std::tuple{u"2"_s, u"AA"_s, u"10"_s}, std::tuple{u"1"_s, u"ZZ"_s, u"5"_s},
              std::tuple{u"1"_s, u"AA"_s, u"123"_s}, std::tuple{u"1"_s, u"AA"_s, u"95"_s}}) {
            fixture::Row r;
            r.day = day;
            r.company = company;
            r.flight = flight;
            data << r;
        }
        const auto ds = fixture::dataset(fixture::standardClasses(), data);
        // Moves the cursor off the first row, so that a sort or layout that walks the dataset
        // without restoring its position is noticed. It is checked after ReportRows and again
        // after the full layout.
        ds->setCurrentRow(2);
        const ReportRows rows(fixture::shippedPlan(), *ds);
        QCOMPARE(rows.printOrder(), (QList<int>{3, 2, 1, 0})); // 95 before 123: flights as numbers
        QCOMPARE(ds->currentRow(), 2);
        QCOMPARE(ds->valueAt(0, ds->fieldIndex(u"NRVOO"_s)).toString(), u"10"_s);
        const ReportDocument doc = layout(fixture::shippedPlan(), *ds);
        QVERIFY(find(doc, u"95"_s).first().item.rect.top() <
                find(doc, u"123"_s).first().item.rect.top());
        QCOMPARE(ds->currentRow(), 2);
    }

    // The outputs lay pages out one by one after a pass that only counts them; they get the
    // same pages, item for item, as the whole document laid out at once and numbered at the
    // end, and a sink can stop the layout.
    void streamedPagesMatchWholeDocument_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"one row", "row split over pages", "rows moving whole",
                                 "group over pages", "group over pages, no page numbers",
                                 "day after a full page", "leg taller than a page"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void streamedPagesMatchWholeDocument()
    {
        QFETCH(QString, name);
        const Case c = layoutCase(name);
        // This variable hides the layout() helper inside the test. One object serves the whole
        // run, the count and both streamed runs, so no call may leave state behind that changes
        // the next.
        const ReportLayout layout(c.definition, *c.data, context());
        const ReportDocument whole = layout.run();
        const int count = layout.pageCount();
        QCOMPARE(count, whole.pageCount());
        QList<ReportPage> streamed;
        // Page numbers handed to the sink start at 0, so each must equal the number of pages
        // already collected. A page out of order stops the run, and the size check below then
        // fails.
        layout.run([&streamed](int number, ReportPage&& page) {
            if (number != streamed.size())
                return false;
            streamed.append(std::move(page));
            return true;
        });
        QCOMPARE(streamed.size(), whole.pages.size());
        for (qsizetype p = 0; p < streamed.size(); ++p)
            QCOMPARE(streamed[p].items, whole.pages[p].items);
        const QStringList last = pageTexts(whole, count - 1);
        // One arg() call fills both %1 markers: a count of 3 gives "Página 3 de 3". The text must
        // be there when the definition asks for page numbers and absent when it does not.
        QCOMPARE(last.contains(u"Página %1 de %1"_s.arg(count)), c.definition.header.pageNumber);

        int handedOn = 0;
        // The first call makes handedOn 1, and 1 < 1 is false, so the sink asks to stop at once. A
        // second call would leave 2 and fail the check. The count found above is passed in.
        layout.run([&handedOn](int, ReportPage&&) { return ++handedOn < 1; }, count);
        QCOMPARE(handedOn, 1);
    }

    void unknownFieldIsNamed()
    {
        const auto ds = fixture::dataset(fixture::standardClasses(), {fixture::Row()});
        ReportDefinition def = fixture::shippedPlan();
        // The fixture dataset has no such field. The error must name it, so that whoever edits a
        // definition can tell which column is wrong.
        def.columns.append({u"NMCOMISSARIA"_s, u"Comissária"_s});
        try {
            layout(def, *ds);
            QFAIL("no error");
        } catch (const HostError& e) {
            QVERIFY(e.message().contains(u"NMCOMISSARIA"_s));
        }
    }

    // The format travels as an int and is cast back in formats(). Decimals of -1 mean no fixed
    // number of places: 12345.5 keeps its one decimal, while 7.0 with 2 decimals becomes "7,00".
    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time 4 digits")
            << QVariant(u"0930"_s) << int(ReportFormat::Time) << -1 << u"09:30"_s;
        // Three digits are read as one hour digit and two minute digits, so "930" gives the same
        // result as "0930".
        QTest::newRow("time 3 digits")
            << QVariant(u"930"_s) << int(ReportFormat::Time) << -1 << u"09:30"_s;
        QTest::newRow("time already formatted")
            << QVariant(u"09:30"_s) << int(ReportFormat::Time) << -1 << u"09:30"_s;
        // Text that cannot be read as a time is printed unchanged, not blanked or refused.
        QTest::newRow("time not a time")
            << QVariant(u"A"_s) << int(ReportFormat::Time) << -1 << u"A"_s;
        QTest::newRow("date") << QVariant(QDate(2024, 3, 9)) << int(ReportFormat::Date) << -1
                              << u"09/03/2024"_s;
        QTest::newRow("number thousands")
            << QVariant(12345.5) << int(ReportFormat::Number) << -1 << u"12.345,5"_s;
        QTest::newRow("number decimals")
            << QVariant(7.0) << int(ReportFormat::Number) << 2 << u"7,00"_s;
        QTest::newRow("number from text")
            << QVariant(u"12,5"_s) << int(ReportFormat::Number) << -1 << u"12,5"_s;
        // A null value gives empty text whatever the format, here with Date.
        QTest::newRow("null") << QVariant() << int(ReportFormat::Date) << -1 << QString();
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, format);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        ReportColumn c{u"X"_s, u"X"_s, 10, Qt::AlignLeft, ReportFormat(format), decimals};
        // The field type follows the type stored in the variant: QDate gives Date and double gives
        // Float. Strings and the null variant fall to String, so the null case pairs a Date format
        // with a String field.
        const FieldType type = value.metaType().id() == QMetaType::QDate    ? FieldType::Date
                               : value.metaType().id() == QMetaType::Double ? FieldType::Float
                                                                            : FieldType::String;
        QCOMPARE(ReportFormatter::format(value, c, type), expected);
    }
};

// Fonts need a QGuiApplication (offscreen in the tests).
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
