// Records of a client dataset: order of inserts, navigation, filter, locate, ordering index,
// notices to viewers and random access by row.
#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "tests/support/ErrorText.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A size of 0 sets no limit that these tests run into: the random test stores codes such as "R12"
// in a field of size 0.
FieldDef text(const QString& name, int size = 0)
{
    return FieldDef{name, FieldType::String, size, false};
}

// The company list's shape: pick flag, type, code, label.
DataPacket companies()
{
    DataPacket p;
    p.fields = {text(u"IDCHECK"_s, 1), text(u"IDNACCIA"_s, 1), text(u"CDCIA"_s, 4),
                text(u"DSCIA"_s, 57)};
    // Neither the codes nor the labels are in sorted order, so delivered order and index order can
    // be told apart. Four of the six records have the flag S, and three are of each type. The code
    // O' is there for filters that need a quote inside a literal.
    p.rows = {
        {u"S"_s, u"1"_s, u"G3"_s, u"Gol"_s},        {u"N"_s, u"1"_s, u"JJ"_s, u"Latam"_s},
        {u"S"_s, u"2"_s, u"AF"_s, u"Air France"_s}, {u"S"_s, u"1"_s, u"AD"_s, u"Azul"_s},
        {u"N"_s, u"2"_s, u"TP"_s, u"TAP"_s},        {u"S"_s, u"2"_s, u"O'"_s, u"O'Hare Air"_s},
    };
    return p;
}

// Codes of the visible records, walking with first/next/eof as the screen does.
QStringList walk(ClientDataset& ds, const QString& field = u"CDCIA"_s)
{
    QStringList out;
    // eof turns true when next finds no further record, and at once on an empty view, so the loop
    // body is then skipped. The walk leaves the last record current, so anything about the current
    // record must be checked before calling it.
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.asString(field);
    return out;
}

} // namespace

// Each test builds its own datasets, so the tests share no records and can run in any order or
// alone.
class TestClientDataset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void insertOrder_data();
    void insertOrder();
    void navigationEnds();
    void filterForms_data();
    void filterForms();
    void filterRefused_data();
    void filterRefused();
    void filterMissingField();
    void sweepOutOfFilter_data();
    void sweepOutOfFilter();
    void locate_data();
    void locate();
    void lookupIndexFollowsChanges();
    void orderingIndex();
    void noticesSuspendedWhileNested();
    void noticesOfEdits();
    void rowAccess();
    void displayText();
    void randomOperationsMatchAList();
};

// Operations: "i:X" insert X before the current record, "a:X" append X, "l:X" locate X,
// "c:X" insert X then cancel, "f" first, "n" next, "z" last, "e:X>Y" edit X into Y.
void TestClientDataset::insertOrder_data()
{
    // Each row gives the operations, the resulting order from top to bottom and the record that is
    // current at the end.
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("current");

    QTest::newRow("empty table: the only one") << u"i:A"_s << QStringList{u"A"_s} << u"A"_s;
    // B goes before A and C before B, because a saved insert becomes the current record. A list
    // filled this way is in reverse order of entry.
    QTest::newRow("each before the one saved last")
        << u"i:A i:B i:C"_s << QStringList{u"C"_s, u"B"_s, u"A"_s} << u"C"_s;
    QTest::newRow("before a located record")
        << u"i:A i:B l:A i:C"_s << QStringList{u"B"_s, u"C"_s, u"A"_s} << u"C"_s;
    QTest::newRow("reopened row is the one saved last")
        << u"i:A i:B i:C l:A e:A>A i:D"_s << QStringList{u"C"_s, u"B"_s, u"D"_s, u"A"_s} << u"D"_s;
    // After B, A and the appended C, "f" goes back to B, so D is put in front of the whole list.
    // Without it D would land just before C.
    QTest::newRow("append goes last")
        << u"i:A i:B a:C f i:D"_s << QStringList{u"D"_s, u"B"_s, u"A"_s, u"C"_s} << u"D"_s;
    // Cancelling returns to A, the record that was current before the insert, so C goes before A.
    QTest::newRow("cancelled insert leaves nothing")
        << u"i:A c:B i:C"_s << QStringList{u"C"_s, u"A"_s} << u"C"_s;
    // "f" and "n" lead to B, and X is placed between A and B.
    QTest::newRow("insert in the middle after next")
        << u"a:A a:B a:C f n i:X"_s << QStringList{u"A"_s, u"X"_s, u"B"_s, u"C"_s} << u"X"_s;
    QTest::newRow("failed locate keeps the current record")
        << u"i:A i:B l:Q i:C"_s << QStringList{u"C"_s, u"B"_s, u"A"_s} << u"C"_s;
}

void TestClientDataset::insertOrder()
{
    QFETCH(QString, ops);
    QFETCH(QStringList, order);
    QFETCH(QString, current);

    ClientDataset ds(u"cdsTrabRelatorio"_s);
    ds.setFieldDefs({text(u"CDCIA"_s, 20)});
    ds.createDataSet();
    // With the index in place before the first record, each post, edit and cancel below also has
    // to keep it up to date for the later locates.
    ds.addLookupIndex({u"CDCIA"_s});
    for (const QString& op : ops.split(QLatin1Char(' '))) {
        const QString arg = op.mid(2);
        switch (op.at(0).unicode()) {
        case 'i':
        case 'a':
        case 'c':
            op.at(0) == QLatin1Char('a') ? ds.append() : ds.insert();
            // Append and insert both open a record in the Insert state; they differ only in where
            // the saved record goes.
            QCOMPARE(ds.state(), ClientDataset::State::Insert);
            ds.setValue(u"CDCIA"_s, arg);
            op.at(0) == QLatin1Char('c') ? ds.cancel() : ds.post();
            break;
        case 'l':
            // The result is ignored on purpose, since "l:Q" is meant to find nothing and to leave
            // the current record alone.
            ds.locate({u"CDCIA"_s}, {arg});
            break;
        case 'e':
            QVERIFY(ds.locate({u"CDCIA"_s}, {arg.section(QLatin1Char('>'), 0, 0)}));
            ds.edit();
            ds.setValue(u"CDCIA"_s, arg.section(QLatin1Char('>'), 1, 1));
            ds.post();
            break;
        case 'f':
            ds.first();
            break;
        case 'n':
            ds.next();
            break;
        case 'z':
            ds.last();
            break;
        }
    }
    // Must come before walk, which moves to the last record.
    QCOMPARE(ds.asString(u"CDCIA"_s), current);
    QCOMPARE(ds.recordCount(), order.size());
    QCOMPARE(walk(ds), order);
    // The packet and the row access give the same order.
    QStringList fromRows;
    for (int row = 0; row < ds.recordCount(); ++row)
        fromRows << ds.valueAt(row, 0).toString();
    QCOMPARE(fromRows, order);
}

void TestClientDataset::navigationEnds()
{
    ClientDataset ds(u"cds"_s);
    ds.loadPacket(companies());
    QCOMPARE(ds.asString(u"CDCIA"_s), u"G3"_s); // first record current after a load
    QVERIFY(ds.bof());
    QVERIFY(!ds.eof());
    ds.prior();
    QVERIFY(ds.bof());
    // prior on the first record stays there. recNo counts from 1, while currentRow and valueAt
    // count from 0.
    QCOMPARE(ds.recNo(), 1);
    ds.last();
    // last sets eof at once, without a further next, so a forward loop started from here would not
    // run.
    QVERIFY(ds.eof());
    QCOMPARE(ds.asString(u"CDCIA"_s), u"O'"_s);
    QStringList backwards;
    // bof stays false on reaching G3 through prior and turns true only when a further prior finds
    // nothing. That is why the loop collects all six codes, the first record included.
    for (ds.last(); !ds.bof(); ds.prior())
        backwards << ds.asString(u"CDCIA"_s);
    QCOMPARE(backwards.size(), 6);
    QCOMPARE(backwards.first(), u"O'"_s);
    QCOMPARE(backwards.last(), u"G3"_s);

    // Emptying removes the records but keeps the dataset open with its four fields. With no
    // record, bof and eof are both true and a field reads as null.
    ds.emptyDataSet();
    QVERIFY(ds.isActive());
    QVERIFY(ds.isEmpty());
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.fieldCount(), 4);
    QVERIFY(ds.isNull(u"CDCIA"_s)); // no record: no value
}

void TestClientDataset::filterForms_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("one term") << u"IDCHECK = 'S'"_s
                              << QStringList{u"G3"_s, u"AF"_s, u"AD"_s, u"O'"_s};
    // Both terms must hold: JJ has type 1 but the flag N, and AF has the flag S but type 2, which
    // leaves G3 and AD.
    QTest::newRow("two terms") << u"IDCHECK = 'S' and IDNACCIA = '1'"_s
                               << QStringList{u"G3"_s, u"AD"_s};
    // The keyword may follow a closing quote without a space, and field names ignore letter case.
    // A keyword run together with the next field name is refused, as filterRefused_data shows.
    QTest::newRow("terms in the other order, keyword case, spacing")
        << u"  idnaccia='2'AND   IDCHECK   =  'S' "_s << QStringList{u"AF"_s, u"O'"_s};
    QTest::newRow("three terms") << u"IDNACCIA = '1' and IDCHECK = 'S' and CDCIA = 'AD'"_s
                                 << QStringList{u"AD"_s};
    QTest::newRow("exact text: letter case counts") << u"IDCHECK = 's'"_s << QStringList{};
    // Two quotes inside a literal stand for one, so 'O''' is the text O'.
    QTest::newRow("doubled quote in a literal") << u"CDCIA = 'O'''"_s << QStringList{u"O'"_s};
    QTest::newRow("empty text passes all")
        << QString() << QStringList{u"G3"_s, u"JJ"_s, u"AF"_s, u"AD"_s, u"TP"_s, u"O'"_s};
}

void TestClientDataset::filterForms()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, codes);

    ClientDataset ds(u"cdsCompanhia"_s);
    ds.setFilter(filter); // set before the list is loaded, as the screen does
    ds.loadPacket(companies());
    // The filter text alone hides nothing; all six records show until setFiltered(true).
    QCOMPARE(ds.recordCount(), 6);
    ds.setFiltered(true);
    QCOMPARE(walk(ds), codes);
    QCOMPARE(ds.recordCount(), codes.size());
    QCOMPARE(ds.isEmpty(), codes.isEmpty());
    // Filtering hides records without removing them, so all six return.
    ds.setFiltered(false);
    QCOMPARE(ds.recordCount(), 6);
    QCOMPARE(ds.toPacket().rows.size(), 6);
}

void TestClientDataset::filterRefused_data()
{
    // The accepted form is field = 'text', with terms joined by "and". Anything else must be
    // refused outright, because a filter that was half understood would show the wrong records.
    QTest::addColumn<QString>("filter");
    QTest::newRow("other operator") << u"IDCHECK <> 'S'"_s;
    QTest::newRow("or") << u"IDCHECK = 'S' or IDNACCIA = '1'"_s;
    QTest::newRow("unquoted literal") << u"IDCHECK = S"_s;
    QTest::newRow("dangling and") << u"IDCHECK = 'S' and"_s;
    QTest::newRow("unterminated literal") << u"IDCHECK = 'S"_s;
    QTest::newRow("like") << u"DSCIA LIKE 'A%'"_s;
    QTest::newRow("keyword glued to the field") << u"IDCHECK = 'S' andIDNACCIA = '1'"_s;
    QTest::newRow("parentheses") << u"(IDCHECK = 'S')"_s;
}

void TestClientDataset::filterRefused()
{
    QFETCH(QString, filter);
    ClientDataset ds(u"cdsCompanhia"_s);
    ds.loadPacket(companies());
    // A working filter is put in force first. The refused text must be rejected before it replaces
    // anything, so the four records with the flag S stay visible.
    ds.setFilter(u"IDCHECK = 'S'"_s);
    ds.setFiltered(true);
    QCOMPARE(errorOf([&] { ds.setFilter(filter); }), u"Filtro não suportado: '%1'."_s.arg(filter));
    // The filter in force stays.
    QCOMPARE(ds.filter(), u"IDCHECK = 'S'"_s);
    QCOMPARE(ds.recordCount(), 4);
}

void TestClientDataset::filterMissingField()
{
    ClientDataset ds(u"cdsCompanhia"_s);
    // Accepted because there are no fields to check against yet. The unknown name is found when
    // filtering is switched on, which then fails and leaves all six records showing.
    ds.setFilter(u"IDTIPO = 'S'"_s);
    ds.loadPacket(companies());
    QCOMPARE(errorOf([&] { ds.setFiltered(true); }), u"Campo 'IDTIPO' não encontrado."_s);
    QVERIFY(!ds.filtered());
    QCOMPARE(ds.recordCount(), 6);
}

void TestClientDataset::sweepOutOfFilter_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("from the last to the first") << true;
    QTest::newRow("from the first to the last") << false;
}

void TestClientDataset::sweepOutOfFilter()
{
    QFETCH(bool, backwards);
    ClientDataset ds(u"cdsCompanhia"_s);
    ds.loadPacket(companies());
    ds.setFilter(u"IDNACCIA = '2' and IDCHECK = 'S'"_s);
    ds.setFiltered(true);
    // AF and O' pass the filter; TP is of type 2 as well but has the flag N.
    QCOMPARE(ds.recordCount(), 2);
    // Every posted row leaves the view; the walk must not skip any of them.
    QStringList visited;
    backwards ? ds.last() : ds.first();
    // The loop has no next or prior because the post itself moves on. When a record leaves the
    // view, the nearest earlier visible one becomes current, or the following one when there is
    // none earlier. Backwards, O' gives way to AF; forwards, AF has nothing before it, so O'
    // follows. A next here could step over a record.
    while (!(backwards ? ds.bof() : ds.eof())) {
        visited << ds.asString(u"CDCIA"_s);
        ds.edit();
        ds.setValue(u"IDCHECK"_s, u"N"_s);
        ds.post();
    }
    QCOMPARE(visited,
             backwards ? QStringList({u"O'"_s, u"AF"_s}) : QStringList({u"AF"_s, u"O'"_s}));
    QVERIFY(ds.isEmpty());
    ds.setFiltered(false);
    QStringList flags;
    for (ds.first(); !ds.eof(); ds.next())
        flags << ds.asString(u"IDNACCIA"_s) + ds.asString(u"IDCHECK"_s);
    // In delivered order, only AF and O' changed from S to N. JJ and TP had N already, and the
    // national G3 and AD kept S.
    QCOMPARE(flags, QStringList({u"1S"_s, u"1N"_s, u"2N"_s, u"1S"_s, u"2N"_s, u"2N"_s}));
}

void TestClientDataset::locate_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QVariantList>("key");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QString>("found"); // NMCIA of the record found; empty: none

    // Each key is tried with and without a lookup index, since an index may change the speed of
    // locate but not its result.
    for (bool indexed : {false, true}) {
        const char* tag = indexed ? "indexed: " : "scan: ";
        QTest::newRow(QByteArray(tag).append("exact").constData())
            << indexed << QVariantList{u"1"_s, u"G3"_s, u"1234"_s, u"GRU"_s} << true
            << u"Gol 1234"_s;
        QTest::newRow(QByteArray(tag).append("other letter case").constData())
            << indexed << QVariantList{u"1"_s, u"g3"_s, u"1234"_s, u"gru"_s} << true
            << u"Gol 1234"_s;
        QTest::newRow(QByteArray(tag).append("flight ab12 finds AB12").constData())
            << indexed << QVariantList{u"2"_s, u"JJ"_s, u"ab12"_s, u"GIG"_s} << true
            << u"Latam AB12"_s;
        // An index that ignores letter case would offer AB12 here, so a case-sensitive search
        // still has to compare the exact text.
        QTest::newRow(QByteArray(tag).append("case counts when asked").constData())
            << indexed << QVariantList{u"2"_s, u"JJ"_s, u"ab12"_s, u"GIG"_s} << false << QString();
        QTest::newRow(QByteArray(tag).append("one field differs").constData())
            << indexed << QVariantList{u"3"_s, u"G3"_s, u"1234"_s, u"GRU"_s} << true << QString();
        QTest::newRow(QByteArray(tag).append("accents are not folded away").constData())
            << indexed << QVariantList{u"1"_s, u"G3"_s, u"1234"_s, u"GRÚ"_s} << true << QString();
        // Two records have this key when case is ignored, and the earlier one must be found
        // whichever way the search is done.
        QTest::newRow(QByteArray(tag).append("first of two in order").constData())
            << indexed << QVariantList{u"1"_s, u"AD"_s, u"4000"_s, u"VCP"_s} << true
            << u"Azul first"_s;
    }
}

void TestClientDataset::locate()
{
    QFETCH(bool, indexed);
    QFETCH(QVariantList, key);
    QFETCH(bool, caseInsensitive);
    QFETCH(QString, found);

    const QStringList keyFields{u"INDPERIODO"_s, u"CDCIA"_s, u"NRVOO"_s, u"CDTRECHO"_s};
    ClientDataset ds(u"cdsTrabRelatorio"_s);
    ds.setFieldDefs({text(u"INDPERIODO"_s, 20), text(u"CDCIA"_s, 20), text(u"NRVOO"_s, 20),
                     text(u"CDTRECHO"_s, 20), text(u"NMCIA"_s, 20)});
    if (indexed)
        ds.addLookupIndex(keyFields); // before creation: built when the table opens
    ds.createDataSet();
    const QList<QStringList> rows{
        {u"1"_s, u"G3"_s, u"1234"_s, u"GRU"_s, u"Gol 1234"_s},
        {u"2"_s, u"JJ"_s, u"AB12"_s, u"GIG"_s, u"Latam AB12"_s},
        {u"1"_s, u"AD"_s, u"4000"_s, u"VCP"_s, u"Azul first"_s},
        {u"1"_s, u"ad"_s, u"4000"_s, u"vcp"_s, u"Azul second"_s},
    };
    for (const QStringList& r : rows) {
        ds.append();
        for (int i = 0; i < r.size(); ++i)
            ds.setValue(i, r.at(i));
        ds.post();
    }
    // Starts from a known record. A miss has to leave "Gol 1234" current, and a hit on another
    // record shows that locate really moved.
    ds.first();
    // Lower-case field names work too.
    const bool hit =
        ds.locate({u"indperiodo"_s, u"cdcia"_s, u"nrvoo"_s, u"cdtrecho"_s}, key, caseInsensitive);
    QCOMPARE(hit, !found.isEmpty());
    QCOMPARE(ds.asString(u"NMCIA"_s), found.isEmpty() ? u"Gol 1234"_s : found);
}

void TestClientDataset::lookupIndexFollowsChanges()
{
    ClientDataset ds(u"cds"_s);
    ds.loadPacket(companies());
    // Added to a dataset that is already loaded, so the index has to take in the existing records.
    ds.addLookupIndex({u"CDCIA"_s});
    QVERIFY(ds.locate({u"CDCIA"_s}, {u"af"_s}));
    ds.edit();
    ds.setValue(u"CDCIA"_s, u"XX"_s);
    QVERIFY(!ds.locate({u"CDCIA"_s}, {u"q"_s})); // moving away posts the open record
    // Posting must take the old key out of the index as well as put XX in. The record found under
    // XX is still Air France.
    QVERIFY(!ds.locate({u"CDCIA"_s}, {u"AF"_s}));
    QVERIFY(ds.locate({u"CDCIA"_s}, {u"xx"_s}));
    QCOMPARE(ds.asString(u"DSCIA"_s), u"Air France"_s);

    ds.setFilter(u"IDCHECK = 'N'"_s);
    ds.setFiltered(true);
    // XX is in the index, but its record has the flag S and the filter asks for N. A record found
    // through the index must still pass the filter.
    QVERIFY(!ds.locate({u"CDCIA"_s}, {u"XX"_s})); // hidden by the filter
    QVERIFY(ds.locate({u"CDCIA"_s}, {u"TP"_s}));
    ds.setFiltered(false);

    // Two records of one key: taking the key off either leaves the other findable.
    for (const QString& code : {u"G3"_s, u"JJ"_s}) {
        // Both records get the key DUP, one after the other, so one index entry has to hold two
        // records.
        QVERIFY(ds.locate({u"CDCIA"_s}, {code}));
        ds.edit();
        ds.setValue(u"CDCIA"_s, u"DUP"_s);
        ds.post();
    }
    for (const QString& owner : {u"Gol"_s, u"Latam"_s}) {
        QVERIFY(ds.locate({u"cdcia"_s}, {u"dup"_s}));
        // Gol comes before Latam in the list and is found first. Giving it another code removes
        // only its own entry, so the second round finds Latam, and after that DUP finds nothing.
        QCOMPARE(ds.asString(u"DSCIA"_s), owner); // the first in order
        ds.edit();
        ds.setValue(u"CDCIA"_s, owner);
        ds.post();
    }
    QVERIFY(!ds.locate({u"CDCIA"_s}, {u"DUP"_s}));
    QVERIFY(ds.locate({u"CDCIA"_s}, {u"latam"_s}));

    // Emptying, loading and closing each replace the records. A leftover index entry would make
    // locate report a record that is gone; after the new load TP is again the fifth record.
    ds.emptyDataSet();
    QVERIFY(!ds.locate({u"CDCIA"_s}, {u"TP"_s}));
    ds.loadPacket(companies());
    QVERIFY(ds.locate({u"CDCIA"_s}, {u"tp"_s}));
    QCOMPARE(ds.recNo(), 5);
    ds.close();
    ds.loadPacket(companies());
    QVERIFY(ds.locate({u"CDCIA"_s}, {u"AF"_s}));
}

void TestClientDataset::orderingIndex()
{
    ClientDataset ds(u"cdsCompanhia"_s);
    // Set before the load, so the records are sorted as they come in.
    ds.setIndexFieldNames({u"DSCIA"_s});
    ds.loadPacket(companies());
    QCOMPARE(walk(ds, u"DSCIA"_s), QStringList({u"Air France"_s, u"Azul"_s, u"Gol"_s, u"Latam"_s,
                                                u"O'Hare Air"_s, u"TAP"_s}));
    // A changed key moves the record to its place; it stays current.
    QVERIFY(ds.locate({u"CDCIA"_s}, {u"AD"_s}));
    ds.edit();
    ds.setValue(u"DSCIA"_s, u"Voe Azul"_s);
    ds.post();
    QCOMPARE(ds.asString(u"CDCIA"_s), u"AD"_s);
    // Azul was second of six; as "Voe Azul" it sorts last and stays the current record in its new
    // place.
    QCOMPARE(ds.recNo(), 6);
    // An inserted record goes to its sorted place, not before the current one.
    ds.first();
    ds.insert();
    ds.setValue(u"DSCIA"_s, u"Mexicana"_s);
    ds.post();
    // Mexicana sorts after Air France, Gol and Latam, so it becomes record 4. Without an ordering
    // index the same insert would have put it first.
    QCOMPARE(ds.recNo(), 4);
    QCOMPARE(walk(ds, u"DSCIA"_s),
             QStringList({u"Air France"_s, u"Gol"_s, u"Latam"_s, u"Mexicana"_s, u"O'Hare Air"_s,
                          u"TAP"_s, u"Voe Azul"_s}));
    QCOMPARE(errorOf([&] { ds.setIndexFieldNames({u"NMCIA"_s}); }),
             u"Campo 'NMCIA' não encontrado."_s);
}

void TestClientDataset::noticesSuspendedWhileNested()
{
    ClientDataset ds(u"cdsCompanhia"_s);
    ds.loadPacket(companies());
    // The spies are attached after the load, so its notices are not counted.
    QSignalSpy reset(&ds, &ClientDataset::rowsReset);
    QSignalSpy row(&ds, &ClientDataset::rowChanged);
    QSignalSpy moved(&ds, &ClientDataset::currentChanged);

    ds.disableControls();
    // Calls are counted, so an inner routine can suspend notices within an outer one without
    // switching them back on too early.
    ds.disableControls();
    QVERIFY(ds.controlsDisabled());
    ds.setFilter(u"IDCHECK = 'S'"_s);
    ds.setFiltered(true);
    // This loop does call next: it changes the label while the filter looks at the flag, so the
    // posted records stay in view.
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.setValue(u"DSCIA"_s, ds.asString(u"DSCIA"_s) + u"!"_s);
        ds.post();
    }
    ds.setFiltered(false);
    ds.enableControls();
    // The first of two enables only lowers the count; viewers hear nothing yet.
    QVERIFY(ds.controlsDisabled());
    QCOMPARE(reset.count() + row.count() + moved.count(), 0);
    ds.enableControls(); // the last one tells the viewers to reread
    QVERIFY(!ds.controlsDisabled());
    // All that happened in between is summed up in one reset, with no notices for single rows or
    // moves.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(row.count() + moved.count(), 0);
    // The count must not drop below zero, or the next disableControls would fail to suspend
    // anything.
    ds.enableControls(); // unbalanced: no effect
    QCOMPARE(reset.count(), 1);
}

void TestClientDataset::noticesOfEdits()
{
    ClientDataset ds(u"cdsCompanhia"_s);
    ds.loadPacket(companies());
    QSignalSpy reset(&ds, &ClientDataset::rowsReset);
    QSignalSpy row(&ds, &ClientDataset::rowChanged);
    QSignalSpy moved(&ds, &ClientDataset::currentChanged);

    ds.next();
    ds.next();
    QCOMPARE(moved.count(), 2);
    // The argument is the new row counted from 0: two steps from the first record give row 2.
    QCOMPARE(moved.last().at(0).toInt(), 2);
    ds.edit();
    ds.post(); // committed also when nothing changed
    // A post with no change in place still sends rowChanged for its row, so viewers may receive
    // notices for records that look the same.
    QCOMPARE(row.count(), 1);
    QCOMPARE(row.last().at(0).toInt(), 2);
    QCOMPARE(reset.count(), 0);
    ds.insert();
    ds.setValue(u"CDCIA"_s, u"NEW"_s);
    ds.post();
    // An insert shifts the rows after it, so viewers get a full reset instead of a notice for one
    // row.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(ds.currentRow(), 2);
    ds.setCurrentRow(4);
    // The new record at row 2 pushed AF to row 3 and AD to row 4.
    QCOMPARE(ds.asString(u"CDCIA"_s), u"AD"_s);
    QCOMPARE(moved.last().at(0).toInt(), 4);
}

void TestClientDataset::rowAccess()
{
    ClientDataset ds(u"cds"_s);
    ds.setFieldDefs({FieldDef{u"N"_s, FieldType::Integer, 0, false}});
    ds.createDataSet();
    // The literal is quoted although the field is an integer, and it must still match the number
    // 7.
    ds.setFilter(u"N = '7'"_s);
    for (int i = 0; i < 500; ++i) {
        // Row r ends up holding (499 - r) % 10, so row 0 holds 9 and row 499 holds 0.
        ds.insert(); // each new row before the previous one: 499 ... 0
        ds.setValue(0, i % 10);
        ds.post();
    }
    QCOMPARE(ds.valueAt(0, 0).toInt(), 9);
    QCOMPARE(ds.valueAt(499, 0).toInt(), 0);
    // A row or field out of range gives an invalid QVariant instead of an error.
    QVERIFY(!ds.valueAt(500, 0).isValid());
    QVERIFY(!ds.valueAt(0, 1).isValid());
    // Walking forwards, backwards and jumping give the same values.
    for (int row = 0; row < 500; ++row)
        QCOMPARE(ds.valueAt(row, 0).toInt(), (499 - row) % 10);
    // Steps of 7 from the end exercise jumps, in case row access continues from the last place
    // read.
    for (int row = 499; row >= 0; row -= 7)
        QCOMPARE(ds.valueAt(row, 0).toInt(), (499 - row) % 10);
    ds.setFiltered(true);
    // One value in ten is 7, so 50 of the 500 records remain, and row numbers now count visible
    // records only.
    QCOMPARE(ds.recordCount(), 50);
    for (int row = 0; row < 50; ++row)
        QCOMPARE(ds.valueAt(row, 0).toInt(), 7);
    ds.close();
    QVERIFY(!ds.valueAt(0, 0).isValid());
}

void TestClientDataset::displayText()
{
    ClientDataset ds(u"cdsCountClasse"_s);
    DataPacket p;
    p.fields = {text(u"CDCLASSE"_s, 4), text(u"SGCLASSE"_s, 32)};
    p.rows = {{u"0001"_s, u"Trip"_s}, {u"0002"_s, u"Y"_s}};
    ds.loadPacket(p);
    QCOMPARE(ds.displayText(u"SGCLASSE"_s), u"Trip"_s);
    QStringList seen;
    // Registered in lower case, yet the handler receives the name as the field was defined. It
    // gets the stored text and may replace it in place, for display only.
    ds.setGetTextHandler(u"sgclasse"_s, [&seen](ClientDataset& sender, const QString& field,
                                                QString& text, bool display) {
        QVERIFY(display);
        QCOMPARE(field, u"SGCLASSE"_s);
        // The handler reads the record it is asked about.
        seen << sender.asString(u"CDCLASSE"_s);
        text = text == u"Trip"_s ? u"Trip."_s : text;
    });
    QCOMPARE(ds.displayText(u"SGCLASSE"_s), u"Trip."_s);
    QCOMPARE(ds.asString(u"SGCLASSE"_s), u"Trip"_s); // the stored value is unchanged
    // Row 1 is asked for while row 0 is current. The handler reads through the dataset, so the
    // asked row has to look current while it runs; that is how 0002 gets into the list of codes
    // seen.
    QCOMPARE(ds.displayTextAt(1, 1), u"Y"_s);
    QCOMPARE(ds.displayTextAt(0, 1), u"Trip."_s);
    QCOMPARE(seen, QStringList({u"0001"_s, u"0002"_s, u"0001"_s}));
    // The current record is put back after the handler has run for another row.
    QCOMPARE(ds.currentRow(), 0);
    QCOMPARE(ds.displayTextAt(1, 0), u"0002"_s); // no handler on CDCLASSE
}

// Random inserts, appends, edits out of and into the filter, moves and lookups, checked step
// by step against a plain list that follows the documented rules.
void TestClientDataset::randomOperationsMatchAList()
{
    struct Rec
    {
        QString code;
        QString flag;
    };
    // Holds the records in order, hidden ones included; what should be visible is worked out from
    // it each time.
    QList<Rec> model;
    // Kept as a code and not as a position, because inserts shift positions while each code is
    // used once.
    QString cur; // code of the current record; empty: none
    bool filtered = false;
    const auto visible = [&](const Rec& r) { return !filtered || r.flag == u"S"_s; };
    const auto indexOf = [&](const QString& code) {
        for (int i = 0; i < model.size(); ++i)
            if (model.at(i).code == code)
                return i;
        return -1;
    };
    const auto visibleCodes = [&] {
        QStringList out;
        for (const Rec& r : model)
            if (visible(r))
                out << r.code;
        return out;
    };
    // Looks from a position in one direction for the nearest visible record, and gives an empty
    // text when it runs off either end.
    const auto visibleFrom = [&](int from, int step) {
        for (int i = from; i >= 0 && i < model.size(); i += step)
            if (visible(model.at(i)))
                return model.at(i).code;
        return QString();
    };
    // The rule that sweepOutOfFilter relies on: go to the nearest earlier visible record, else to
    // the next later one, else to none.
    const auto leaveAt = [&](int at) { // a saved record left the view
        cur = visibleFrom(at - 1, -1);
        if (cur.isEmpty())
            cur = visibleFrom(at + 1, 1);
    };

    ClientDataset ds(u"cds"_s);
    ds.setFieldDefs({text(u"CODE"_s), text(u"FLAG"_s, 1)});
    ds.createDataSet();
    ds.addLookupIndex({u"code"_s});
    ds.setFilter(u"FLAG = 'S'"_s);

    // A fixed seed gives the same operations on each run, so a failing step can be repeated.
    quint32 seed = 7;
    const auto rnd = [&seed](int n) {
        // Unsigned arithmetic wraps on overflow, which this generator counts on. The result comes
        // from the upper 16 bits, because the low bits of such a sequence repeat after a few
        // steps.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(n));
    };
    int created = 0;
    for (int step = 0; step < 3000; ++step) {
        const int op = rnd(10);
        // Three of the ten values add a record, so the list keeps growing. Values whose condition
        // fails, such as an edit with no current record, do nothing in that step.
        if (op <= 2) { // insert before the current record, or append
            const bool appending = op == 2;
            const Rec r{u"R%1"_s.arg(created++), rnd(3) ? u"S"_s : u"N"_s};
            // Worked out before the dataset moves: just before the current record, or at the end
            // when appending or when there is none.
            const int at = appending || cur.isEmpty() ? model.size() : indexOf(cur);
            appending ? ds.append() : ds.insert();
            ds.setValue(u"CODE"_s, r.code);
            ds.setValue(u"FLAG"_s, r.flag);
            ds.post();
            model.insert(at, r);
            // A new record that the filter hides cannot stay current, so the position is chosen as
            // if it had been visible and then left.
            if (visible(r))
                cur = r.code;
            else
                leaveAt(at);
        } else if (op == 3 && !cur.isEmpty()) { // edit the flag
            const int at = indexOf(cur);
            const QString flag = rnd(2) ? u"S"_s : u"N"_s;
            ds.edit();
            ds.setValue(u"FLAG"_s, flag);
            ds.post();
            model[at].flag = flag;
            if (!visible(model.at(at)))
                leaveAt(at);
        } else if (op == 4 && !model.isEmpty()) { // locate any code, or one that is absent
            const QString code = rnd(5) ? model.at(rnd(model.size())).code : u"ZZ"_s;
            // The code may belong to a hidden record, and locate must then miss. It is passed in
            // lower case to check that case is ignored by default.
            const bool found = indexOf(code) >= 0 && visible(model.at(indexOf(code)));
            QCOMPARE(ds.locate({u"CODE"_s}, {code.toLower()}), found);
            if (found)
                cur = code;
        } else if (op == 5 && !cur.isEmpty()) {
            // Taken from the model before the move. When nothing follows, next leaves the current
            // record as it was.
            const QString after = visibleFrom(indexOf(cur) + 1, 1);
            ds.next();
            cur = after.isEmpty() ? cur : after;
        } else if (op == 6 && !cur.isEmpty()) {
            const QString before = visibleFrom(indexOf(cur) - 1, -1);
            ds.prior();
            cur = before.isEmpty() ? cur : before;
        } else if (op == 7) {
            const bool toFirst = rnd(2) == 0;
            toFirst ? ds.first() : ds.last();
            const QStringList shown = visibleCodes();
            cur = shown.isEmpty() ? QString() : (toFirst ? shown.first() : shown.last());
        } else if (op == 8 && rnd(4) == 0) {
            // Switching the filter either way makes the first visible record current; only a
            // quarter of these steps switch it, which leaves longer runs in each state.
            filtered = !filtered;
            ds.setFiltered(filtered);
            const QStringList shown = visibleCodes();
            cur = shown.isEmpty() ? QString() : shown.first();
        } else if (op == 9 && ds.recordCount() > 0) {
            const int row = rnd(ds.recordCount());
            ds.setCurrentRow(row);
            cur = visibleCodes().at(row);
        }

        const QStringList shown = visibleCodes();
        QCOMPARE(ds.recordCount(), shown.size());
        // With no visible record the current row is -1; otherwise it is the position among the
        // visible ones.
        QCOMPARE(ds.currentRow(), cur.isEmpty() ? -1 : int(shown.indexOf(cur)));
        if (!cur.isEmpty())
            QCOMPARE(ds.asString(u"CODE"_s), cur);
        // The full comparison reads each row, so it is made on every hundredth step, while the
        // cheaper checks above run on all of them.
        if (step % 100 == 0) {
            QStringList rows;
            for (int row = 0; row < ds.recordCount(); ++row)
                rows << ds.valueAt(row, 0).toString();
            QCOMPARE(rows, shown);
            // The packet must contain the hidden records too, hence the size of the whole model
            // and not of the visible part.
            QCOMPARE(ds.toPacket().rows.size(), model.size());
        }
    }
    // About 900 inserts are expected from 3000 steps. A far lower count would mean that the run
    // hardly tested anything.
    QVERIFY(created > 500);
}

QTEST_GUILESS_MAIN(TestClientDataset)
#include "tst_clientdataset.moc"
