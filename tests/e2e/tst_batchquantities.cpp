/*
 * Checks how the batch run writes very small quantities in its plan. The setup generates a fixture
 * database, runs the plan once to learn which services its first leg carries, then stores a tiny
 * quantity for two of them directly in the database. The data-driven test repeats the run under a
 * comma and a point locale and looks those services up in the resulting rows. The test depends on
 * the leg, class and service keys that the setup leaves in the shared list.
 */
#include "BatchProcess.h"

#include "appserver/DemoDatabase.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A service of a leg of the plan, and the quantity the fixture gives it.
struct Loaded
{
    QJsonObject leg;
    QString classCode;
    QString service;
    double quantity;
    QString commaText; // its text under a comma locale
};

} // namespace

// kivhost batch --dados on the embedded server over a five-leg fixture where two services
// load tiny fixed quantities: the plan's quantity texts are the general number form in the
// run's locale, fixed from 0.00001 up, an exponent below.
class TestBatchQuantities : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<Loaded> m_loaded;

    QString file(const QString& name) const { return m_dir.filePath(name); }
    QJsonArray planRows(const QString& locale, const QString& name) const
    {
        // Every output takes its name from the caller, so runs with different names don't
        // overwrite each other. A crash, a nonzero exit or an unreadable file gives an empty
        // array, which callers must reject.
        const BatchResult run =
            runBatch({u"--banco-servidor"_s, file(u"servidor.sqlite"_s), u"--filial"_s, u"0001"_s,
                      u"--data"_s, u"06/03/2024"_s, u"--saida"_s, file(name + u".pdf"_s),
                      u"--dados"_s, file(name + u".json"_s)},
                     locale);
        if (run.crashed || run.exitCode != 0)
            return {};
        QFile in(file(name + u".json"_s));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(in.readAll())[u"rows"_s].toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        generateDemoDatabase(file(u"servidor.sqlite"_s), 5, QDate(2024, 3, 6));
        const QJsonArray rows = planRows(u"C.UTF-8"_s, u"antes"_s);
        QVERIFY(!rows.isEmpty());
        // The first service of two classes of the first leg.
        const QJsonObject leg = rows.at(0).toObject();
        // One value on each side of the 0.00001 limit: 0.00005 stays fixed, though C's %g would
        // already write 5e-05, while 0.0000015 takes an exponent. Class and service are filled in
        // below.
        m_loaded = {{leg, {}, {}, 0.00005, u"0,00005"_s}, {leg, {}, {}, 0.0000015, u"1,5e-06"_s}};
        qsizetype next = 0;
        for (const QString& code : {u"0000"_s, u"0001"_s, u"0002"_s, u"0003"_s}) {
            // A class column holds one service per line, so section 0 is the first; a class
            // without services gives an empty text and is passed over.
            const QString first = leg[u"CDSERV"_s + code].toString().section(u"\r\n"_s, 0, 0);
            if (!first.isEmpty() && next < m_loaded.size()) {
                m_loaded[next].classCode = code;
                m_loaded[next++].service = first;
            }
        }
        // Fewer than two classes with services would leave an entry with blank keys.
        QCOMPARE(next, m_loaded.size());
        {
            // The block destroys the query and the connection handle before removeDatabase, which
            // requires that nothing still uses the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fixture"_s);
            db.setDatabaseName(file(u"servidor.sqlite"_s));
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const Loaded& l : std::as_const(m_loaded)) {
                // QTSERVPAX is zeroed so that the expected text depends on QTSERVFIX alone.
                q.prepare(u"UPDATE CARGATRECHO SET QTSERVPAX = 0, QTSERVFIX = ? WHERE CDFILIAL = "
                          "'0001' AND CDCIA = ? AND NRVOO = ? AND CDTRECHO = ? AND CDCLASSE = ? "
                          "AND CDSERVICO = ?"_s);
                q.addBindValue(l.quantity);
                for (const char16_t* f : {u"CDCIA", u"NRVOO", u"CDTRECHO"})
                    q.addBindValue(l.leg[QString::fromUtf16(f)].toString());
                q.addBindValue(l.classCode);
                q.addBindValue(l.service);
                QVERIFY(q.exec());
                // Exactly one row must match, or the run would not show the quantity as set.
                QCOMPARE(q.numRowsAffected(), 1);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(u"fixture"_s);
    }

    void generalForm_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("decimalPoint");
        QTest::newRow("comma") << u"pt_BR.UTF-8"_s << u","_s;
        QTest::newRow("point") << u"C.UTF-8"_s << u"."_s;
    }
    void generalForm()
    {
        QFETCH(QString, locale);
        QFETCH(QString, decimalPoint);
        const QJsonArray rows = planRows(locale, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!rows.isEmpty());
        for (const Loaded& l : std::as_const(m_loaded)) {
            int found = 0;
            for (const QJsonValue& row : rows) {
                if (row[u"CDCIA"_s] != l.leg[u"CDCIA"_s] || row[u"NRVOO"_s] != l.leg[u"NRVOO"_s] ||
                    row[u"CDTRECHO"_s] != l.leg[u"CDTRECHO"_s])
                    continue;
                // Line k of the services column belongs with line k of the quantities column of
                // the same class.
                const QStringList services =
                    row[u"CDSERV"_s + l.classCode].toString().split(u"\r\n"_s);
                const QStringList quantities =
                    row[u"QTPAXSERV"_s + l.classCode].toString().split(u"\r\n"_s);
                for (qsizetype k = 0; k < services.size(); ++k) {
                    if (services[k] != l.service)
                        continue;
                    // The text is copied because replace edits in place: "1,5e-06" becomes
                    // "1.5e-06" in the point run. A missing quantity line yields an empty string
                    // and fails here.
                    QCOMPARE(quantities.value(k),
                             QString(l.commaText).replace(u","_s, decimalPoint));
                    ++found;
                }
            }
            // Without this, a service absent from the plan would pass unchecked.
            QVERIFY2(found > 0, qPrintable(l.service));
        }
    }
};

QTEST_GUILESS_MAIN(TestBatchQuantities)
#include "tst_batchquantities.moc"
