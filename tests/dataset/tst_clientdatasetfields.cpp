// Fields of a client dataset: layout, lookup by name, conversions on write, data packets,
// and the errors that name the field or the dataset at fault.
#include "base/DayCount.h"
#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "tests/support/ErrorText.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A size of 0 means no width limit: the "no width: unbounded" row in writes_data stores 1040
// characters through it. Fields are optional unless the last argument says otherwise.
FieldDef field(const QString& name, FieldType type, int size = 0, bool required = false)
{
    return FieldDef{name, type, size, required};
}

} // namespace

// Each test builds its own ClientDataset, so no records or layouts pass from one test to the next.
// The state they do share is the process-wide default locale, which init() resets.
class TestClientDatasetFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. fieldLookup() switches to
    // Brazilian Portuguese and does not switch back, so without the reset the tests after it would
    // run with a decimal comma.
    void init() { QLocale::setDefault(QLocale::c()); }
    void writes_data();
    void writes();
    void unconvertibleWrite_data();
    void unconvertibleWrite();
    void fieldLookup();
    void duplicateNames_data();
    void duplicateNames();
    void editingRules();
    void closedDataset();
    void packetLoading_data();
    void packetLoading();
    void packetErrors_data();
    void packetErrors();
    void packetRoundTrip();
    void refusedPacketKeepsTheFilter();
};

// A row gives the field, the value written and the value expected after post(). A
// default-constructed QVariant in the last column means the field must end up without a value.
void TestClientDatasetFields::writes_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("stored");

    const QString name26 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
    const FieldDef nmcia = field(u"NMCIA"_s, FieldType::String, 20);
    const FieldDef date = field(u"DTPREV"_s, FieldType::Date);
    const FieldDef stamp = field(u"DTTRAB"_s, FieldType::DateTime);
    const FieldDef count = field(u"NRSEQSERV"_s, FieldType::Integer);
    const FieldDef number = field(u"QTTOTPAX"_s, FieldType::Float);
    // As a day count this moment is 45357.75: 45357 days after 30 December 1899 give 6 March 2024,
    // and three quarters of a day give 18:00. The day count rows below rest on that.
    const QDateTime evening(QDate(2024, 3, 6), QTime(18, 0));

    QTest::newRow("26 letters keep the first 20")
        << nmcia << QVariant(name26) << QVariant(name26.left(20));
    QTest::newRow("20 characters kept whole")
        << nmcia << QVariant(name26.left(20)) << QVariant(name26.left(20));
    // The text has four characters but eight bytes in UTF-8. Width 3 must keep three whole
    // letters; a cut after three bytes would split the second one.
    QTest::newRow("width counts characters, not bytes")
        << field(u"SGCLASERV0001"_s, FieldType::String, 3) << QVariant(u"ÇÃOÉ"_s)
        << QVariant(u"ÇÃO"_s);
    QTest::newRow("no width: unbounded")
        << field(u"CDSERV0001"_s, FieldType::String) << QVariant(name26.repeated(40))
        << QVariant(name26.repeated(40));
    QTest::newRow("empty text stays text")
        << nmcia << QVariant(QString(u""_s)) << QVariant(QString(u""_s));
    QTest::newRow("number into text") << nmcia << QVariant(12.5) << QVariant(u"12.5"_s);
    // The expected value is a QDate, and writes() compares types too, so a date-time at midnight
    // would not pass here.
    QTest::newRow("date drops the time of day")
        << date << QVariant(evening) << QVariant(QDate(2024, 3, 6));
    // The fraction .75 is the time of day, which a date field discards; the next row writes the
    // same number to a date-time field and gets 18:00 back.
    QTest::newRow("day count into a date")
        << date << QVariant(45357.75) << QVariant(QDate(2024, 3, 6));
    QTest::newRow("day count into a date-time") << stamp << QVariant(45357.75) << QVariant(evening);
    QTest::newRow("date into a date-time") << stamp << QVariant(QDate(2024, 3, 6))
                                           << QVariant(QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    QTest::newRow("ISO text into a date")
        << date << QVariant(u"2024-03-06"_s) << QVariant(QDate(2024, 3, 6));
    // The blanks around the number must not make the text unconvertible.
    QTest::newRow("text into an integer") << count << QVariant(u" 42 "_s) << QVariant(42);
    QTest::newRow("empty text into an integer is no value")
        << count << QVariant(u""_s) << QVariant();
    // 2.6 tells rounding from truncation, which would store 2.
    QTest::newRow("float into an integer rounds") << count << QVariant(2.6) << QVariant(3);
    QTest::newRow("integer into a float") << number << QVariant(150) << QVariant(150.0);
    QTest::newRow("text into a float") << number << QVariant(u"12.5"_s) << QVariant(12.5);
    QTest::newRow("null clears") << number << QVariant() << QVariant();
    QTest::newRow("boolean from a flag")
        << field(u"IDATIVO"_s, FieldType::Boolean) << QVariant(u"S"_s) << QVariant(true);
}

// The value is read back after post(), so the check covers the saved record and not just the edit
// buffer.
void TestClientDatasetFields::writes()
{
    QFETCH(FieldDef, def);
    QFETCH(QVariant, written);
    QFETCH(QVariant, stored);

    ClientDataset ds(u"cds"_s);
    ds.addFieldDef(def);
    ds.createDataSet();
    ds.insert();
    ds.setValue(def.name, written);
    ds.post();
    const QVariant have = ds.value(def.name);
    // Nullness is compared first, since the type and value checks below make sense only when a
    // value is expected.
    QCOMPARE(have.isNull(), stored.isNull());
    if (!stored.isNull()) {
        // QVariant compares numbers of different types by value, so 150 equals 150.0. Without the
        // type check, an integer left unconverted in a float field would pass.
        QCOMPARE(have.metaType(), stored.metaType());
        QCOMPARE(have, stored);
    }
    QCOMPARE(ds.isNull(def.name), stored.isNull());
}

void TestClientDatasetFields::unconvertibleWrite_data()
{
    QTest::addColumn<FieldDef>("def");
    QTest::addColumn<QVariant>("written");
    QTest::newRow("letters into an integer")
        << field(u"NRSEQSERV"_s, FieldType::Integer) << QVariant(u"abc"_s);
    QTest::newRow("letters into a float")
        << field(u"QTTOTPAX"_s, FieldType::Float) << QVariant(u"12x"_s);
    // Neither part can be a month, so the text is no date whether it is read day first or month
    // first.
    QTest::newRow("no date") << field(u"DTREF"_s, FieldType::Date) << QVariant(u"31/31/2024"_s);
    QTest::newRow("word into a boolean")
        << field(u"IDATIVO"_s, FieldType::Boolean) << QVariant(u"talvez"_s);
}

// The message has to carry both the rejected text and the field name, which is why the expected
// string is built from the row's own data.
void TestClientDatasetFields::unconvertibleWrite()
{
    QFETCH(FieldDef, def);
    QFETCH(QVariant, written);
    ClientDataset ds(u"cds"_s);
    ds.addFieldDef(def);
    ds.createDataSet();
    // A record must be open for the write, because setValue() outside editing is an error of its
    // own, checked in editingRules().
    ds.append();
    QCOMPARE(errorOf([&] { ds.setValue(def.name, written); }),
             u"Valor '%1' inválido para o campo '%2'."_s.arg(written.toString(), def.name));
    QVERIFY(ds.isNull(def.name)); // the buffer kept no half-converted value
}

// Names match regardless of letter case. A failed lookup has two forms: fieldIndex() answers -1,
// while setValue(), value() and locate() raise an error.
void TestClientDatasetFields::fieldLookup()
{
    ClientDataset ds(u"cdsTrabRelatorio"_s);
    ds.setFieldDefs(
        {field(u"CDSERV0001"_s, FieldType::String), field(u"QTTOTPAX"_s, FieldType::Float)});
    ds.createDataSet();
    QCOMPARE(ds.fieldIndex(u"cdserv0001"_s), 0);
    QVERIFY(ds.hasField(u"QtTotPax"_s));
    QCOMPARE(ds.fieldIndex(u"CDSERV0003"_s), -1);
    ds.append();
    ds.setValue(u"cdserv0001"_s, u"A1"_s);
    QCOMPARE(ds.asString(u"CDSERV0001"_s), u"A1"_s);
    QCOMPARE(errorOf([&] { ds.setValue(u"CDSERV0003"_s, u"A1"_s); }),
             u"Campo 'CDSERV0003' não encontrado."_s);
    // The message repeats the name as the caller spelled it, here in lower case, and not in some
    // normalized form.
    QCOMPARE(errorOf([&] { ds.value(u"cdserv0003"_s); }), u"Campo 'cdserv0003' não encontrado."_s);
    QCOMPARE(errorOf([&] { ds.locate({u"CDSERV0003"_s}, {u"x"_s}); }),
             u"Campo 'CDSERV0003' não encontrado."_s);
    // Readers of a field as another type.
    ds.setValue(u"QTTOTPAX"_s, 12.5);
    QCOMPARE(ds.asFloat(u"QTTOTPAX"_s), 12.5);
    // The stored 12.5 is converted on reading and stays as it is. The half goes up to 13;
    // truncation or rounding to even would give 12.
    QCOMPARE(ds.asInteger(u"QTTOTPAX"_s), 13);
    QCOMPARE(ds.asString(u"QTTOTPAX"_s), u"12.5"_s);
    // The text is formed at the time of reading: the same stored number gives "12.5" before this
    // call and "12,5" after it.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QCOMPARE(ds.asString(u"QTTOTPAX"_s), u"12,5"_s);
    // The usual 'g' format turns to an exponent below 0.0001 and would write this value as 5e-05,
    // so asString() needs its own lower limit to show plain decimals.
    ds.setValue(u"QTTOTPAX"_s, 0.00005); // the general form: fixed from 0.00001 up
    QCOMPARE(ds.asString(u"QTTOTPAX"_s), u"0,00005"_s);
    QCOMPARE(errorOf([&] { ds.asFloat(u"CDSERV0001"_s); }),
             u"Valor 'A1' do campo 'CDSERV0001' não é um número."_s);
}

void TestClientDatasetFields::duplicateNames_data()
{
    QTest::addColumn<int>("how"); // 0 addFieldDef, 1 setFieldDefs, 2 packet without fields
    QTest::newRow("adding a field") << 0;
    QTest::newRow("laying out all fields") << 1;
    QTest::newRow("packet fields") << 2;
}

// One list of three definitions goes in by three routes, and all must give the same message. It
// names the later spelling, 'CDSERV000A', which is the one that collides with the first.
void TestClientDatasetFields::duplicateNames()
{
    QFETCH(int, how);
    // Class codes equal but for letter case give two columns of one name.
    const QList<FieldDef> defs{field(u"CDSERV000a"_s, FieldType::String),
                               field(u"DTREF"_s, FieldType::Date),
                               field(u"CDSERV000A"_s, FieldType::String)};
    ClientDataset ds(u"cdsTrabRelatorio"_s);
    QString error;
    if (how == 0) {
        ds.addFieldDef(defs.at(0));
        ds.addFieldDef(defs.at(1));
        error = errorOf([&] { ds.addFieldDef(defs.at(2)); });
        // Adding fields one by one keeps those accepted before the duplicate.
        QCOMPARE(ds.fieldCount(), 2);
    } else if (how == 1) {
        error = errorOf([&] { ds.setFieldDefs(defs); });
        // Laying out all fields at once is all or nothing: the two definitions before the
        // duplicate are not kept either.
        QCOMPARE(ds.fieldCount(), 0);
    } else {
        // The dataset has no fields of its own here, so the packet's fields would become its
        // layout. The packet has no rows, so the refusal can come from the field names alone.
        DataPacket p;
        p.fields = defs;
        error = errorOf([&] { ds.loadPacket(p); });
    }
    QCOMPARE(error, u"Nome de campo duplicado: 'CDSERV000A'."_s);
    if (how != 0)
        QVERIFY(!ds.isActive());
}

// Follows one record through its states: a refused write while browsing, an insert that fails to
// post, the corrected post, then an edit that is cancelled. The steps build on each other, so
// their order matters.
void TestClientDatasetFields::editingRules()
{
    ClientDataset ds(u"cdsCompanhia"_s);
    ds.setFieldDefs(
        {field(u"CDCIA"_s, FieldType::String, 4, true), field(u"DSCIA"_s, FieldType::String, 57)});
    ds.createDataSet();
    // createDataSet() opens the table but no record, so a write has nowhere to go yet.
    QCOMPARE(errorOf([&] { ds.setValue(u"CDCIA"_s, u"G3"_s); }),
             u"Conjunto de dados 'cdsCompanhia' não está em edição."_s);
    ds.edit(); // nothing to change in an empty table: opens a new record
    QCOMPARE(ds.state(), ClientDataset::State::Insert);
    ds.setValue(u"DSCIA"_s, u"Gol"_s);
    QCOMPARE(errorOf([&] { ds.post(); }), u"Campo 'CDCIA' deve ser informado."_s);
    QCOMPARE(ds.state(), ClientDataset::State::Insert); // still open: the user may fix it
    // Just the missing field is filled in. The description entered before the failed post() must
    // still be in the buffer, and the "Gol" read after cancel() below shows that it was saved.
    ds.setValue(u"CDCIA"_s, u"G3"_s);
    ds.post();
    QCOMPARE(ds.state(), ClientDataset::State::Browse);
    // The table now holds a record, so this edit() changes it instead of opening a new one; the
    // count of 1 further down confirms it.
    ds.edit();
    ds.setValue(u"DSCIA"_s, u"Gol Linhas"_s);
    QCOMPARE(ds.asString(u"DSCIA"_s), u"Gol Linhas"_s); // the open record shows the change
    ds.cancel();
    QCOMPARE(ds.asString(u"DSCIA"_s), u"Gol"_s);
    QCOMPARE(ds.recordCount(), 1);
    // The layout is fixed while the dataset is open, even with no record in editing.
    QCOMPARE(errorOf([&] { ds.clearFieldDefs(); }),
             u"Conjunto de dados 'cdsCompanhia' aberto: os campos não podem ser alterados."_s);
}

// Covers a dataset that has fields but was never opened, then the same one after close(). Both
// must give the same message on reading.
void TestClientDatasetFields::closedDataset()
{
    ClientDataset ds(u"cdsCompanhia"_s);
    ds.setFieldDefs({field(u"CDCIA"_s, FieldType::String, 4)});
    const QString closed = u"Conjunto de dados 'cdsCompanhia' fechado."_s;
    QCOMPARE(errorOf([&] { ds.value(u"CDCIA"_s); }), closed);
    ds.createDataSet();
    ds.append();
    // Writes by field position; 0 is CDCIA, the sole field laid out.
    ds.setValue(0, u"G3"_s);
    ds.post();
    ds.close();
    QVERIFY(!ds.isActive());
    QCOMPARE(ds.state(), ClientDataset::State::Inactive);
    QVERIFY(ds.isEmpty());
    QCOMPARE(ds.recordCount(), 0);
    // Moving in a closed dataset does nothing and raises no error, unlike reading, editing,
    // inserting or emptying below. A loop up to eof() therefore ends at once.
    ds.first();
    ds.next();
    ds.last();
    QVERIFY(ds.eof() && ds.bof());
    QCOMPARE(ds.currentRow(), -1);
    QCOMPARE(errorOf([&] { ds.value(u"CDCIA"_s); }), closed);
    QCOMPARE(errorOf([&] { ds.edit(); }), closed);
    QCOMPARE(errorOf([&] { ds.insert(); }), closed);
    QCOMPARE(errorOf([&] { ds.emptyDataSet(); }), closed);
    QCOMPARE(ds.fieldCount(), 1); // the fields stay: a reload works
    DataPacket p;
    p.fields = {field(u"CDCIA"_s, FieldType::String, 4), field(u"DSCIA"_s, FieldType::String)};
    p.rows = {{u"AD"_s, u"Azul"_s}};
    // Loading a packet opens the dataset again without createDataSet() and makes the first record
    // current, so the value can be read straight away.
    ds.loadPacket(p);
    QCOMPARE(ds.asString(u"CDCIA"_s), u"AD"_s);
    QCOMPARE(ds.fieldCount(), 1); // persistent fields: only those are kept
}

// "want" is the field laid out in the dataset and "sent" is the one the packet declares. They may
// differ in name case, type or width, and the stored value must follow "want".
void TestClientDatasetFields::packetLoading_data()
{
    QTest::addColumn<FieldDef>("want");
    QTest::addColumn<FieldDef>("sent");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QVariant>("stored");

    const FieldDef date = field(u"DTREF"_s, FieldType::Date);
    QTest::newRow("date cell as a date")
        << date << date << QVariant(QDate(2024, 3, 6)) << QVariant(QDate(2024, 3, 6));
    // The packet spells the name in lower case, so this row also needs the fields to be matched
    // regardless of case.
    QTest::newRow("date cell as a date-time")
        << date << field(u"dtref"_s, FieldType::DateTime)
        << QVariant(QDateTime(QDate(2024, 3, 6), QTime(18, 0))) << QVariant(QDate(2024, 3, 6));
    // The packet declares a date but the cell holds a number, so the conversion has to look at the
    // cell's own type as well.
    QTest::newRow("date cell as a day count")
        << date << date << QVariant(45357.0) << QVariant(QDate(2024, 3, 6));
    QTest::newRow("float sent for an integer")
        << field(u"NRVOO"_s, FieldType::Integer) << field(u"NRVOO"_s, FieldType::Float)
        << QVariant(1234.0) << QVariant(1234);
    QTest::newRow("integer sent for a float")
        << field(u"QTTOTPAX"_s, FieldType::Float) << field(u"QTTOTPAX"_s, FieldType::Integer)
        << QVariant(150) << QVariant(150.0);
    // The dataset's width of 4 decides, not the packet's 20: ABCDEFG becomes ABCD.
    QTest::newRow("wider string sent: value truncated")
        << field(u"CDCIA"_s, FieldType::String, 4) << field(u"CDCIA"_s, FieldType::String, 20)
        << QVariant(u"ABCDEFG"_s) << QVariant(u"ABCD"_s);
    QTest::newRow("null cell") << date << date << QVariant() << QVariant();
}

void TestClientDatasetFields::packetLoading()
{
    QFETCH(FieldDef, want);
    QFETCH(FieldDef, sent);
    QFETCH(QVariant, cell);
    QFETCH(QVariant, stored);

    ClientDataset ds(u"cdsVooTrecho"_s);
    ds.setFieldDefs({want});
    DataPacket p;
    // The extra field comes first, so the wanted one is column 1 in the packet but column 0 in the
    // dataset. Matching by position would pick up "x" instead of the cell.
    p.fields = {field(u"EXTRA"_s, FieldType::String), sent};
    p.rows = {{u"x"_s, cell}};
    // Goes through the QVariant form of the packet, where other tests call loadPacket() directly.
    ds.setData(packetToVariant(p));
    QVERIFY(ds.isActive());
    QCOMPARE(ds.recordCount(), 1);
    const QVariant have = ds.value(want.name);
    QCOMPARE(have.isNull(), stored.isNull());
    if (!stored.isNull()) {
        QCOMPARE(have.metaType(), stored.metaType());
        QCOMPARE(have, stored);
    }
}

void TestClientDatasetFields::packetErrors_data()
{
    QTest::addColumn<FieldDef>("sent");
    QTest::addColumn<QString>("error");
    // The sent name starts with the wanted one; a match on the beginning of the name is not
    // enough.
    QTest::newRow("field absent") << field(u"CDCIARELP"_s, FieldType::String)
                                  << u"Campo 'CDCIA' ausente no pacote de dados."_s;
    QTest::newRow("text for a date")
        << field(u"DTREF"_s, FieldType::String)
        << u"Campo 'DTREF' com tipo incompatível no pacote de dados."_s;
    QTest::newRow("number for text")
        << field(u"CDCIA"_s, FieldType::Integer)
        << u"Campo 'CDCIA' com tipo incompatível no pacote de dados."_s;
}

void TestClientDatasetFields::packetErrors()
{
    QFETCH(FieldDef, sent);
    QFETCH(QString, error);
    ClientDataset ds(u"cdsVooTrecho"_s);
    ds.setFieldDefs({field(u"CDCIA"_s, FieldType::String, 4), field(u"DTREF"_s, FieldType::Date)});
    DataPacket good;
    good.fields = ds.fieldDefs();
    good.rows = {{u"G3"_s, QDate(2024, 3, 6)}};
    // A good packet goes in first, so that there is a record to lose if a refused packet were to
    // clear or half fill the dataset.
    ds.loadPacket(good);

    DataPacket bad;
    bad.fields = {sent};
    // The sent field stands in for the one named in the error; the other one is fine.
    if (error.contains(u"'CDCIA'"_s))
        bad.fields.append(field(u"DTREF"_s, FieldType::Date));
    else
        bad.fields.append(field(u"CDCIA"_s, FieldType::String, 4));
    bad.rows = {{QVariant(1), QDate(2024, 1, 1)}};
    QCOMPARE(errorOf([&] { ds.loadPacket(bad); }), error);
    // The dataset keeps what it held.
    QCOMPARE(ds.asString(u"CDCIA"_s), u"G3"_s);
    // A value that is no packet at all has no field to blame, so this message names the dataset.
    QCOMPARE(errorOf([&] { ds.setData(QVariant(42)); }),
             u"Pacote de dados inválido para o conjunto de dados 'cdsVooTrecho'."_s);
}

// Here the packet decides the layout, in contrast to closedDataset(), where fields laid out
// beforehand limit what is kept.
void TestClientDatasetFields::packetRoundTrip()
{
    // Without persistent fields each packet brings its own.
    ClientDataset ds(u"cdsRelPlanoVoo"_s);
    DataPacket first;
    first.fields = {field(u"A"_s, FieldType::String), field(u"B"_s, FieldType::Integer)};
    // The second record has no value for B; it must come back from toPacket() as null and not as
    // 0.
    first.rows = {{u"x"_s, 1}, {u"y"_s, QVariant()}};
    ds.loadPacket(first);
    QCOMPARE(ds.toPacket(), first);
    DataPacket second;
    second.fields = {field(u"C"_s, FieldType::Date)};
    second.rows = {{QDate(2024, 3, 6)}};
    ds.loadPacket(second);
    // The new packet's layout replaces A and B instead of being added to them.
    QCOMPARE(ds.fieldCount(), 1);
    QCOMPARE(ds.asDate(u"C"_s), QDate(2024, 3, 6));
    // A date read as a date-time gets midnight as its time.
    QCOMPARE(ds.asDateTime(u"C"_s), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    QCOMPARE(ds.toPacket(), second);
}

void TestClientDatasetFields::refusedPacketKeepsTheFilter()
{
    // Without persistent fields; a filter on two fields is on.
    ClientDataset ds(u"cdsCompanhia"_s);
    DataPacket first;
    first.fields = {field(u"CDCIA"_s, FieldType::String), field(u"IDCHECK"_s, FieldType::String)};
    // The first record passes both conditions and the second fails both, so one of the two stays
    // in view.
    first.rows = {{u"G3"_s, u"S"_s}, {u"S"_s, u"N"_s}};
    ds.loadPacket(first);
    ds.setFilter(u"IDCHECK = 'S' and CDCIA = 'G3'"_s);
    ds.setFiltered(true);
    QCOMPARE(ds.recordCount(), 1);

    // A packet that lacks CDCIA: IDCHECK stands first in it.
    DataPacket bad;
    bad.fields = {field(u"IDCHECK"_s, FieldType::String), field(u"NMCIA"_s, FieldType::String)};
    bad.rows = {{u"S"_s, u"GOL"_s}};
    // The filter needs CDCIA, and a packet without it would leave that name unresolved, so the
    // whole packet is refused with the ordinary lookup message.
    QCOMPARE(errorOf([&] { ds.loadPacket(bad); }), u"Campo 'CDCIA' não encontrado."_s);

    // The filter still reads the fields it names: a saved record that passes stays in view.
    ds.first();
    // Posting without a change makes the filter judge the record again. Had the refused packet
    // left IDCHECK bound to position 0, the filter would compare "G3" with 'S' and the record
    // would drop out of view, giving a count of 0.
    ds.edit();
    ds.post();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.asString(u"CDCIA"_s), u"G3"_s);
}

// Runs the tests with a core application and no GUI. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestClientDatasetFields)
#include "tst_clientdatasetfields.moc"
