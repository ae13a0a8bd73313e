// The local query over the host's database module: the branch statement with both
// parameter forms, failures, and the embedded default database.
#include "base/HostError.h"
#include "dataset/TADOIBQuery.h"
#include "dataset/dtmDBGeral.h"
#include "tests/support/ErrorText.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The branch query's statement, line by line, leading blanks included.
QStringList branchStatement()
{
    // With 'T' in P_TCDFILIAL the second condition holds for each row and the code no longer
    // matters. A cleared parameter is null, and comparing with null is never true in SQL, so
    // clearing both finds nothing.
    return {u"SELECT"_s,
            u"   CDFILIAL,"_s,
            u"   NMFILIAL"_s,
            u"FROM"_s,
            u"   FILIAL"_s,
            u"WHERE"_s,
            u"   ((CDFILIAL = :P_CDFILIAL) OR (:P_TCDFILIAL = 'T'))"_s,
            u"ORDER BY"_s,
            u"   CDFILIAL"_s};
}

// Rewinds before reading, so it works wherever the cursor stands, and leaves the cursor past the
// last record. The list keeps the order of the result, which lets callers check the sorting.
QStringList codes(TADOIBQuery& q)
{
    QStringList out;
    ClientDataset& r = q.result();
    for (r.first(); !r.eof(); r.next())
        out << r.asString(u"CDFILIAL"_s);
    return out;
}

} // namespace

// The tests share one database module and one branch table, filled once in initTestCase().
// embeddedDefault() points the module elsewhere and has to point it back.
class TestTADOIBQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void branchLookup_data();
    void branchLookup();
    void resultFields();
    void unknownParameter();
    void databaseFailure();
    void embeddedDefault();

private:
    // Lives as long as the test object, so the database file outlasts the single tests; the
    // directory is removed with the object.
    QTemporaryDir m_dir;
};

void TestTADOIBQuery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The file must be chosen before database() is called, so that the table is created in the
    // temporary directory.
    dtmDBGeral::useSqliteFile(m_dir.filePath(u"branches.sqlite"_s));
    QSqlQuery q(dtmDBGeral::database());
    QVERIFY(q.exec(u"CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY, "
                   "NMFILIAL VARCHAR(30))"_s));
    // Stored out of code order: the statement orders them.
    for (const auto& [code, name] :
         QList<QPair<QString, QString>>{{u"0003"_s, u"Brasília"_s},
                                        {u"0001"_s, u"São Paulo - Guarulhos"_s},
                                        {u"0002"_s, u"Rio de Janeiro - Galeão"_s}}) {
        QVERIFY(q.prepare(u"INSERT INTO FILIAL VALUES (?, ?)"_s));
        q.addBindValue(code);
        q.addBindValue(name);
        QVERIFY(q.exec());
    }
}

void TestTADOIBQuery::cleanupTestCase()
{
    // Closes the connections before m_dir is destroyed; some platforms cannot delete a file that
    // is still open.
    dtmDBGeral::closeAll();
}

void TestTADOIBQuery::branchLookup_data()
{
    QTest::addColumn<QVariant>("code"); // null: cleared
    QTest::addColumn<QVariant>("all");
    QTest::addColumn<QStringList>("found");

    const QVariant cleared;
    const QStringList every{u"0001"_s, u"0002"_s, u"0003"_s};
    QTest::newRow("a code, list-all cleared")
        << QVariant(u"0002"_s) << cleared << QStringList{u"0002"_s};
    QTest::newRow("code cleared, T lists all in code order")
        << cleared << QVariant(u"T"_s) << every;
    QTest::newRow("both cleared: nothing") << cleared << cleared << QStringList{};
    QTest::newRow("unknown code") << QVariant(u"9999"_s) << cleared << QStringList{};
    // The conditions are joined by OR, so 'T' wins over the code: all three branches come back,
    // not just 0003.
    QTest::newRow("code and T") << QVariant(u"0003"_s) << QVariant(u"T"_s) << every;
    QTest::newRow("other list-all value")
        << QVariant(u"0001"_s) << QVariant(u"N"_s) << QStringList{u"0001"_s};
    // The whole text is compared as one code, and no branch has it. Were it pasted into the
    // statement, its quotes would change the condition.
    QTest::newRow("quote in the code is only data")
        << QVariant(u"0001' OR '1'='1"_s) << cleared << QStringList{};
}

void TestTADOIBQuery::branchLookup()
{
    QFETCH(QVariant, code);
    QFETCH(QVariant, all);
    QFETCH(QStringList, found);

    TADOIBQuery qryFilial;
    qryFilial.SQL() = branchStatement();
    // Set a value first, so that clearing is what the query sees.
    qryFilial.ParamByName(u"P_CDFILIAL"_s).setAsString(u"0001"_s);
    qryFilial.ParamByName(u"P_TCDFILIAL"_s).setAsString(u"T"_s);
    qryFilial.Close();
    // A null in the data row means Clear(), not an empty text.
    if (code.isNull())
        qryFilial.ParamByName(u"P_CDFILIAL"_s).Clear();
    else
        qryFilial.ParamByName(u"P_CDFILIAL"_s).setAsString(code.toString());
    // The parameter is spelled in lower case here and in upper case in the statement, so the
    // lookup must ignore case.
    if (all.isNull())
        qryFilial.ParamByName(u"p_tcdfilial"_s).Clear();
    else
        qryFilial.ParamByName(u"p_tcdfilial"_s).setAsString(all.toString());
    qryFilial.Open();
    QVERIFY(qryFilial.Active());
    QCOMPARE(qryFilial.IsEmpty(), found.isEmpty());
    QCOMPARE(codes(qryFilial), found);
}

void TestTADOIBQuery::resultFields()
{
    TADOIBQuery q;
    QVERIFY(q.IsEmpty()); // not open yet
    q.setSQL(branchStatement());
    q.ParamByName(u"P_CDFILIAL"_s).setAsString(u"0002"_s);
    q.ParamByName(u"P_TCDFILIAL"_s).Clear();
    q.Open();
    QCOMPARE(q.fieldAsString(u"nmfilial"_s), u"Rio de Janeiro - Galeão"_s);
    QCOMPARE(q.result().fieldCount(), 2);
    // The fields follow the order of the SELECT list.
    QCOMPARE(q.result().fieldDefs().at(0).name, u"CDFILIAL"_s);
    QCOMPARE(q.result().fieldDefs().at(1).type, FieldType::String);
    // Closing also empties the result, so no old records can be read through result().
    q.Close();
    QVERIFY(!q.Active());
    QVERIFY(q.IsEmpty());
    QVERIFY(q.result().isEmpty());
}

// Parameters are taken from the statement's text. After SQL() is assigned again, the lookup must
// go by the new text.
void TestTADOIBQuery::unknownParameter()
{
    TADOIBQuery q;
    q.SQL() = branchStatement();
    QCOMPARE(errorOf([&] { q.ParamByName(u"P_NMFILIAL"_s); }),
             u"Parâmetro 'P_NMFILIAL' não encontrado."_s);
    // A name inside a quoted literal is no parameter.
    q.SQL() = QStringList{u"SELECT ':P_X' AS A FROM FILIAL"_s};
    QCOMPARE(errorOf([&] { q.ParamByName(u"P_X"_s); }), u"Parâmetro 'P_X' não encontrado."_s);
    // With no parameter found there is nothing to bind, and the literal must reach the database
    // unchanged, colon included.
    q.Open();
    QCOMPARE(q.fieldAsString(u"A"_s), u":P_X"_s);
}

void TestTADOIBQuery::databaseFailure()
{
    TADOIBQuery q;
    q.SQL() = QStringList{u"SELECT CDFILIAL FROM FILIAIS"_s};
    const QString error = errorOf([&] { q.Open(); });
    // "no such table" is SQLite's own wording; the test looks just for that part because the
    // driver may add text around it.
    QVERIFY2(error.contains(u"no such table"_s), qPrintable(error));
    QVERIFY(!q.Active());
    QVERIFY(q.IsEmpty());
}

void TestTADOIBQuery::embeddedDefault()
{
    // The test's own data directory stands in for the user's.
    const QString file = dtmDBGeral::defaultDatabaseFile();
    QVERIFY(file.endsWith(u"/kivlocal.sqlite"_s));
    // Removes what an earlier run may have left, so that the first opening has to create the file.
    QFile::remove(file);
    dtmDBGeral::configure(QString(), QString()); // no driver: the embedded default
    // The first round creates the database and the second finds it on disk. closeAll() at the end
    // of each round forces a real reopening.
    for (int opening = 0; opening < 2; ++opening) {
        TADOIBQuery q;
        q.SQL() = branchStatement();
        q.ParamByName(u"P_CDFILIAL"_s).Clear();
        q.ParamByName(u"P_TCDFILIAL"_s).setAsString(u"T"_s);
        q.Open();
        QVERIFY(QFile::exists(file));
        // Created once with the demo branches; opening again adds nothing.
        QCOMPARE(codes(q), QStringList({u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s, u"0005"_s}));
        // codes() has left the cursor past the end. locate() moves it to the branch, and
        // fieldAsString() on the query reads from that same cursor.
        QVERIFY(q.result().locate({u"CDFILIAL"_s}, {u"0002"_s}));
        QCOMPARE(q.fieldAsString(u"NMFILIAL"_s), u"Rio de Janeiro - Galeão"_s);
        dtmDBGeral::closeAll();
    }
    // Returns the module to the file that initTestCase() set up.
    dtmDBGeral::useSqliteFile(m_dir.filePath(u"branches.sqlite"_s));
}

QTEST_GUILESS_MAIN(TestTADOIBQuery)
#include "tst_tadoibquery.moc"
