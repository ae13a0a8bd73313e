/*
 * Generates a complete plan through PlanLogic against an embedded application server and compares
 * the report cell by cell with rows computed independently. The server and the check read the same
 * demo database file, created once for the whole run with a fixed date. The expected rows come
 * from direct SQL, so an error in the plan's own queries or layout shows up as a difference. A
 * second test asks the same server for work codes under two locales and requires them to differ.
 */
#include "FakeScreen.h"
#include "appserver/DemoDatabase.h"
#include "appserver/EmbeddedAppServer.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "plan/PlanLogic.h"

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// A whole plan on the embedded application server and its demo database, checked against
// rows worked out here with plain SQL on the demo database's own tables.
class TestPlanEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Holds the database file and is removed with the test object, which outlives cleanupTestCase,
    // so the server is stopped before its file disappears.
    QTemporaryDir dir;
    QString file;
    // A fixed date makes weekdays and forecasts the same on each run. It is handed to the database
    // generator, the screen and the plan's own notion of today; they must agree or the forecasts
    // would not match.
    const QDate today = QDate(2024, 3, 6); // a Wednesday; forecasts cover the fortnight
    const QString branch = u"0001"_s;

    // One service within a class's cell, already in the text form the report shows.
    struct Line
    {
        QString cdServ, dsServ, qtPax, idCiclo;
    };
    // One expected report row: its columns by name (nulls left out).
    using Row = QMap<QString, QVariant>;

    // Gives 120 as "120", 12.5 as "12,5" and 1234.5 as "1234,5", without a thousands separator.
    static QString quantity(double v)
    {
        // General number form, 15 significant digits, decimal comma of the pinned locale.
        return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    }

    // Works out the report without the plan code: one row for each leg and day that has services,
    // in the order the report is expected to hold them. SQL errors end the program through qFatal,
    // because QVERIFY returns without a value and cannot be used in a function that returns one.
    QList<Row> expectedRows(QSqlDatabase& db)
    {
        // Starts on Sunday, so index 0 belongs to day code 2 and index 6 to code 8. The lookup
        // further down subtracts 2 for this reason.
        static const char16_t* names[] = {u"Domingo",      u"Segunda-Feira", u"Terça-Feira",
                                          u"Quarta-Feira", u"Quinta-Feira",  u"Sexta-Feira",
                                          u"Sábado"};
        QMap<QString, QString> classHeading; // code -> SGCLASERV value
        QSqlQuery cls(db);
        if (!cls.exec(u"SELECT CDCLASSE, IDCLASSE, SGCLASSE FROM CLASSE"_s))
            qFatal("%s", qPrintable(cls.lastError().text()));
        while (cls.next()) // the crew class is sent back under the text of "Trip"
            classHeading.insert(cls.value(0).toString(), cls.value(1).toString() == u"4"_s
                                                             ? u"Trip."_s
                                                             : cls.value(2).toString());

        QList<Row> rows;
        QSqlQuery legs(db);
        // The columns are read by position below, so their order in the SELECT matters. The inner
        // joins drop a leg whose company is not linked to the branch or whose flight or equipment
        // is missing.
        legs.prepare(
            u"SELECT T.CDCIA, C.SGCIA, T.NRVOO, T.CDTRECHO, T.PERIODICIDADE, T.SGBASE, C.NMCIA, "
            "V.HRDECOLVOO, V.HRPOUSOVOO, E.SGEQUIP FROM TRECHO T "
            "JOIN CIAFILIAL F ON F.CDFILIAL = T.CDFILIAL AND F.CDCIA = T.CDCIA "
            "JOIN COMPANHIA C ON C.CDCIA = T.CDCIA "
            "JOIN VOO V ON V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO "
            "JOIN EQUIPAMENTO E ON E.CDEQUIP = V.CDEQUIP "
            "WHERE T.CDFILIAL = ? ORDER BY C.SGCIA, T.NRVOO, T.CDTRECHO"_s);
        legs.addBindValue(branch);
        if (!legs.exec())
            qFatal("%s", qPrintable(legs.lastError().text()));
        while (legs.next()) {
            // Seven characters, one for each weekday beginning with Sunday, where '1' means the
            // leg runs on that day.
            const QString p = legs.value(4).toString();
            QList<std::pair<QString, QDate>> days; // day code, date of the row's day
            // A leg that runs on all seven days gets a single row with code 1, dated today,
            // instead of seven rows.
            if (p == u"1111111"_s) {
                days.append({u"1"_s, today});
            } else {
                for (int i = 0; i < 7; ++i) {
                    if (p.at(i) != QLatin1Char('1'))
                        continue;
                    // Finds the first such weekday from today on, today included. dayOfWeek() % 7
                    // turns Qt's Sunday, 7, into 0. From Wednesday 6 March, position 3 stays on
                    // the 6th with code 5, while position 1, Monday, moves to the 11th with code
                    // 3.
                    QDate d = today;
                    while (d.dayOfWeek() % 7 != i)
                        d = d.addDays(1);
                    days.append({QString::number(i + 2), d});
                }
            }
            for (const auto& [code, d] : days) {
                QSqlQuery s(db);
                // A quantity is the fixed part plus the part per passenger times the passengers.
                // Those come from the forecast of that date, else from the class's standard
                // number, else 0. With 2 fixed, 1 per passenger and a forecast of 100 the result
                // is 102. The final ORDER BY sets the order of the lines inside a cell.
                s.prepare(
                    u"SELECT CT.CDCLASSE, K.IDCLASSE, CT.CDSERVICO, S.DSSERVICO, CY.IDCICLO, "
                    "CT.QTSERVFIX + CT.QTSERVPAX * COALESCE("
                    " (SELECT P.QTPAX FROM PREVISAOPAX P WHERE P.CDFILIAL = CT.CDFILIAL AND "
                    "P.CDCIA = CT.CDCIA"
                    "  AND P.NRVOO = CT.NRVOO AND P.CDTRECHO = CT.CDTRECHO AND P.CDCLASSE = "
                    "CT.CDCLASSE"
                    "  AND P.DTPREV = ?),"
                    " (SELECT TC.QTPAXPADRAO FROM TRECHOCLASSE TC WHERE TC.CDFILIAL = CT.CDFILIAL"
                    "  AND TC.CDCIA = CT.CDCIA AND TC.NRVOO = CT.NRVOO AND TC.CDTRECHO = "
                    "CT.CDTRECHO"
                    "  AND TC.CDCLASSE = CT.CDCLASSE), 0) "
                    "FROM CARGATRECHO CT JOIN CLASSE K ON K.CDCLASSE = CT.CDCLASSE "
                    "JOIN SERVICO S ON S.CDSERVICO = CT.CDSERVICO JOIN CICLO CY ON CY.CDCICLO = "
                    "CT.CDCICLO "
                    "WHERE CT.CDFILIAL = ? AND CT.CDCIA = ? AND CT.NRVOO = ? AND CT.CDTRECHO = ? "
                    "AND S.IDTIPSERV IN ('1', '2', '3', '5') ORDER BY CT.CDCLASSE, CT.CDSERVICO"_s);
                // Values bind in the order of the question marks in the text. The date comes first
                // because its mark stands in the subquery of the SELECT list, ahead of the WHERE
                // clause.
                s.addBindValue(d);
                s.addBindValue(branch);
                // Company, flight and leg code of the current leg; position 1 is the company's
                // abbreviation, which is no part of the key.
                for (int c : {0, 2, 3})
                    s.addBindValue(legs.value(c));
                if (!s.exec())
                    qFatal("%s", qPrintable(s.lastError().text()));
                QMap<QString, QList<Line>> groups;
                while (s.next()) {
                    // Classes of kind 4, the crew, are gathered under "0000" whatever their own
                    // code; the others keep theirs. The key becomes the suffix of the column
                    // names.
                    const QString g =
                        s.value(1).toString() == u"4"_s ? u"0000"_s : s.value(0).toString();
                    // Descriptions are cut to 25 characters, as the report's are expected to be.
                    groups[g].append({s.value(2).toString(), s.value(3).toString().left(25),
                                      quantity(s.value(5).toDouble()), s.value(4).toString()});
                }
                if (groups.isEmpty())
                    continue; // no service: no report row

                QSqlQuery pax(db);
                // The passenger total leaves out the crew, and each class adds its forecast for
                // the date or, lacking one, its standard number. Without classes the sum is null,
                // which is read as 0 further down.
                pax.prepare(
                    u"SELECT SUM(COALESCE((SELECT P.QTPAX FROM PREVISAOPAX P WHERE P.CDFILIAL = "
                    u"TC.CDFILIAL"
                    " AND P.CDCIA = TC.CDCIA AND P.NRVOO = TC.NRVOO AND P.CDTRECHO = TC.CDTRECHO"
                    " AND P.CDCLASSE = TC.CDCLASSE AND P.DTPREV = ?), TC.QTPAXPADRAO)) "
                    "FROM TRECHOCLASSE TC JOIN CLASSE K ON K.CDCLASSE = TC.CDCLASSE "
                    "WHERE TC.CDFILIAL = ? AND TC.CDCIA = ? AND TC.NRVOO = ? AND TC.CDTRECHO = ? "
                    "AND K.IDCLASSE <> '4'"_s);
                pax.addBindValue(d);
                pax.addBindValue(branch);
                for (int c : {0, 2, 3})
                    pax.addBindValue(legs.value(c));
                if (!pax.exec() || !pax.next())
                    qFatal("%s", qPrintable(pax.lastError().text()));

                Row row;
                row[u"INDPERIODO"_s] = code;
                row[u"CDCIA"_s] = legs.value(0).toString();
                row[u"SGCIA"_s] = legs.value(1).toString();
                row[u"NRVOO"_s] = legs.value(2).toString();
                row[u"CDTRECHO"_s] = legs.value(3).toString();
                row[u"CDPERIODO"_s] = p;
                // Code 5, for example, takes names[3], "Quarta-Feira".
                row[u"DSPERIODO"_s] =
                    code == u"1"_s ? u"Diário"_s : QString::fromUtf16(names[code.toInt() - 2]);
                // The reference date is the same in each row, while DTPREV is the date of the
                // row's own weekday. They are equal for a daily leg.
                row[u"DTREF"_s] = today;
                row[u"DTPREV"_s] = d;
                row[u"NMCIA"_s] = legs.value(6).toString().left(20);
                row[u"HRDECOLVOO"_s] = legs.value(7).toString();
                row[u"HRPOUSOVOO"_s] = legs.value(8).toString();
                row[u"SGEQUIP"_s] = legs.value(9).toString();
                row[u"QTTOTPAX"_s] = pax.value(0).toDouble();
                row[u"SGTRECHO"_s] = legs.value(5).toString();
                row[u"CDFILIAL"_s] = branch;
                // The headings of all classes go into each row, including those of classes with no
                // service on this leg. Their service columns are then left out, which the
                // comparison takes as null.
                for (auto it = classHeading.cbegin(); it != classHeading.cend(); ++it)
                    row[u"SGCLASERV"_s + it.key()] = it.value();
                // The four columns of a class are parallel lists joined by line breaks: the nth
                // line of the codes, descriptions, quantities and cycles belongs to the same
                // service. Appending them in one loop keeps them aligned.
                for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
                    QStringList cd, ds, qt, ci;
                    for (const Line& l : it.value()) {
                        cd << l.cdServ;
                        ds << l.dsServ;
                        qt << l.qtPax;
                        ci << l.idCiclo;
                    }
                    row[u"CDSERV"_s + it.key()] = cd.join(u"\r\n"_s);
                    row[u"DSSERV"_s + it.key()] = ds.join(u"\r\n"_s);
                    row[u"QTPAXSERV"_s + it.key()] = qt.join(u"\r\n"_s);
                    row[u"IDCICLO"_s + it.key()] = ci.join(u"\r\n"_s);
                }
                rows.append(row);
            }
        }
        // Each leg and day makes a new row before the one saved last: newest first.
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

private Q_SLOTS:
    // The order is fixed: the file name needs a valid directory, and the server is started on a
    // database that already exists.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        file = dir.filePath(u"plano.sqlite"_s);
        generateDemoDatabase(file, 60, today);
        startEmbeddedAppServer(file);
    }
    void cleanupTestCase() { stopEmbeddedAppServer(); }

    // Follows the steps a planner takes on the screen, then compares each cell of the report with
    // expectedRows.
    void wholePlan()
    {
        // The quantity texts are expected with a decimal comma, so the locale is set before the
        // plan is generated.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // Collects messages so the test can check that there were none and print their texts if
        // there were.
        auto messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        // Declared outside this class, so its starting value is set here instead of being assumed.
        boTodos = false;

        FakeScreen screen;
        screen.cdFilial = branch;
        screen.dataRef = today;
        PlanLogic plano(screen);
        screen.wire(plano);
        // Replaces the real date with the pinned one before the first request; otherwise the
        // generated days would follow the calendar.
        plano.report.setToday([this] { return today; });
        plano.netPlanoAbast.Open();

        // First activation, then pick every company and run.
        plano.report.fetchWorkKey();
        QVERIFY(!plano.report.stCodTrab.isEmpty());
        plano.companies.loadForBranch();
        plano.report.layOut();
        // Ticks the companies through the column title. The expected rows cover each company
        // linked to the branch, so one left unticked would show up as missing rows.
        plano.companies.clickTitle(u"IDCHECK"_s);
        plano.run.generate();
        QVERIFY2(messages->entries().isEmpty(), qPrintable(messages->texts().join(u"; "_s)));

        QList<Row> expected;
        {
            // A named connection of its own keeps this check apart from the default one. The inner
            // block ends the handle's life before removeDatabase, which must not be called while a
            // QSqlDatabase still refers to the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"e2e-check"_s);
            db.setDatabaseName(file);
            QVERIFY(db.open());
            expected = expectedRows(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"e2e-check"_s);
        // Guards against a demo database with so few legs that the comparison would prove little;
        // two empty lists would otherwise agree.
        QVERIFY(expected.size() > 20);

        ClientDataset& rel = plano.cdsTrabRelatorio;
        // Checked before the loop, so that indexing expected by the report's row number stays in
        // range.
        QCOMPARE(rel.recordCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r) {
            for (int f = 0; f < rel.fieldCount(); ++f) {
                const QString name = rel.fieldDefs().at(f).name;
                const QVariant actual = rel.valueAt(r, f);
                const QVariant want = expected[r].value(name);
                // A column missing from the expected row must be null in the report, so a value
                // placed under the wrong class is noticed and not just a value that is lacking.
                if (!want.isValid()) {
                    QVERIFY2(actual.isNull(),
                             qPrintable(u"row %1 %2: %3"_s.arg(r).arg(name, actual.toString())));
                    continue;
                }
                // Numbers are compared with QCOMPARE's tolerance for doubles and dates as dates;
                // the rest as text, so a code matches whether it arrives as a number or as a
                // string.
                if (want.typeId() == QMetaType::Double)
                    QCOMPARE(actual.toDouble(), want.toDouble());
                else if (want.typeId() == QMetaType::QDate)
                    QCOMPARE(actual.toDate(), want.toDate());
                else
                    QVERIFY2(actual.toString() == want.toString(),
                             qPrintable(u"row %1 %2: %3 != %4"_s.arg(r).arg(name, actual.toString(),
                                                                            want.toString())));
            }
        }
        // The message service and the default locale belong to the whole process, so they are put
        // back before the next test.
        MessageService::install(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // Planners whose desktops write dates differently ask the server's one counter of the
    // day: each gets a code of its own, so neither touches the other's scratch rows.
    void clientsOfTwoLocalesGetTheirOwnCodes()
    {
        QStringList codes;
        for (const QLocale& locale : {QLocale(QLocale::Portuguese, QLocale::Brazil),
                                      QLocale(QLocale::German, QLocale::Germany)}) {
            // Set before the plan logic is built and asks for its code, so the whole request runs
            // under that planner's way of writing dates: slashes in Brazil, dots in Germany.
            QLocale::setDefault(locale);
            // A new screen and logic in each pass stand for separate planners with the same branch
            // and date, so the locale is the only thing that differs between them.
            FakeScreen screen;
            screen.cdFilial = branch;
            screen.dataRef = today;
            PlanLogic plano(screen);
            screen.wire(plano);
            plano.report.setToday([this] { return today; });
            plano.netPlanoAbast.Open();
            plano.report.fetchWorkKey();
            codes << plano.report.stCodTrab;
        }
        // Reset ahead of the checks, because a failing one returns at once and would leave the
        // German locale in force.
        QLocale::setDefault(QLocale::c());
        QCOMPARE(codes.size(), 2);
        QVERIFY2(codes[0] != codes[1], qPrintable(codes.join(u", "_s)));
    }
};

// Runs without a graphical display; FakeScreen takes the place of the real window.
QTEST_GUILESS_MAIN(TestPlanEndToEnd)
#include "tst_planendtoend.moc"
