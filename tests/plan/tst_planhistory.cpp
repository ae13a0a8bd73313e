#include "FakeScreen.h"

#include "base/HostError.h"
#include "dataset/ClientDataset.h"
#include "plan/PlanHistory.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString branch = u"0001"_s;
const QDate day(2026, 12, 18);
const QDateTime noon(day, QTime(12, 0));

// A plan whose only row carries `marker`, with a value of every kind the work report has.
DataPacket rows(const QString& marker)
{
    DataPacket p;
    p.fields = {{u"NRVOO"_s, FieldType::String, 20},
                {u"QTTOTPAX"_s, FieldType::Float},
                {u"DTPREV"_s, FieldType::Date},
                {u"NRSEQSERV"_s, FieldType::Integer}};
    p.rows = {{marker, 12.5, QDate(2026, 12, 20), QVariant()}};
    return p;
}

// This process's resident memory and its high-water mark in KiB, from /proc/self/status.
qint64 statusKiB(const QByteArray& field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QString markerOf(const std::optional<RecordedPlan>& plan)
{
    return plan ? plan->rows.rows.value(0).value(0).toString() : QString();
}

// The company list as the screen holds it: IDCHECK, IDNACCIA, CDCIA.
std::unique_ptr<ClientDataset> companies(const QList<QStringList>& list)
{
    auto cds = std::make_unique<ClientDataset>();
    cds->setFieldDefs({{u"IDCHECK"_s, FieldType::String, 1},
                       {u"IDNACCIA"_s, FieldType::String, 1},
                       {u"CDCIA"_s, FieldType::String, 4}});
    cds->createDataSet();
    for (const QStringList& c : list) {
        cds->append();
        cds->setValue(u"IDCHECK"_s, c[0]);
        cds->setValue(u"IDNACCIA"_s, c[1]);
        cds->setValue(u"CDCIA"_s, c[2]);
        cds->post();
    }
    return cds;
}

} // namespace

// The local plan history: what it keeps, what it drops, and that a write is all or nothing.
class TestPlanHistory : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(u"historico.sqlite"_s); }

private Q_SLOTS:
    void init() { QFile::remove(file()); }

    void recordsAndReadsBackThePlan()
    {
        PlanHistory h(file());
        h.record(branch, day, u"c"_s, rows(u"first"_s), noon);
        const std::optional<RecordedPlan> got = h.latest(branch, day);
        QVERIFY(got);
        QCOMPARE(got->rows, rows(u"first"_s));
        QCOMPARE(got->criteria, u"c"_s);
        QCOMPARE(got->recordedAt, noon);
        QVERIFY(!h.latest(branch, day.addDays(1)));
        QVERIFY(!h.latest(u"0002"_s, day));
    }

    // A large plan is compressed as it is packed: its packed rows (here 64 MiB, the rows
    // sharing one text) never stand whole in memory, and come back whole.
    void largePlanPackedAsItIsWritten()
    {
        DataPacket plan = rows(u"large"_s);
        const QString text(16 * 1024, u'x');
        for (int i = 0; i < 2000; ++i)
            plan.rows.append({text, double(i), QDate(2026, 12, 20), i});
        PlanHistory h(file());
        QFile peak(u"/proc/self/clear_refs"_s);
        if (!peak.open(QIODevice::WriteOnly) || peak.write("5") != 1)
            QSKIP("the kernel does not reset the resident high-water mark (clear_refs 5)");
        peak.close();
        const qint64 before = statusKiB("VmRSS");
        h.record(branch, day, u"c"_s, plan, noon);
        const qint64 growth = statusKiB("VmHWM") - before;
        QVERIFY2(growth < 32 * 1024, qPrintable(u"grew %1 KiB while recording"_s.arg(growth)));
        const std::optional<RecordedPlan> got = h.latest(branch, day);
        QVERIFY(got);
        QCOMPARE(got->rows, plan);
    }

    void latestByCriteriaLeavingOutOne()
    {
        PlanHistory h(file());
        const qint64 a = h.record(branch, day, u"a"_s, rows(u"a1"_s), noon);
        h.record(branch, day, u"b"_s, rows(u"b1"_s), noon.addSecs(60));
        const qint64 a2 = h.record(branch, day, u"a"_s, rows(u"a2"_s), noon.addSecs(120));
        QCOMPARE(markerOf(h.latest(branch, day)), u"a2"_s);
        QCOMPARE(markerOf(h.latest(branch, day, u"b"_s)), u"b1"_s);
        QCOMPARE(markerOf(h.latest(branch, day, u"a"_s, a2)), u"a1"_s);
        QCOMPARE(markerOf(h.latest(branch, day, u"a"_s, a)), u"a2"_s);
    }

    void keepsTheLastPlansPerBranchAndDate()
    {
        PlanHistory h(file(), 3);
        h.record(branch, day.addDays(1), u"c"_s, rows(u"other day"_s), noon);
        for (int i = 1; i <= 5; ++i)
            h.record(branch, day, u"c"_s, rows(QString::number(i)), noon.addSecs(i));
        QCOMPARE(h.count(branch, day), 3);
        QCOMPARE(h.count(branch, day.addDays(1)), 1);
        QCOMPARE(markerOf(h.latest(branch, day)), u"5"_s);
        // The oldest kept is the third.
        PlanHistory again(file(), 3);
        QCOMPARE(again.count(), 4);
    }

    void dropsPlansRecordedMonthsAgo()
    {
        PlanHistory h(file());
        h.record(branch, day.addDays(-200), u"c"_s, rows(u"old"_s),
                 noon.addDays(-PlanHistory::keepDays - 1));
        h.record(branch, day, u"c"_s, rows(u"new"_s), noon);
        QCOMPARE(h.count(), 1);
        QCOMPARE(markerOf(h.latest(branch, day)), u"new"_s);
    }

    void failedWriteLeavesThePreviousState()
    {
        {
            PlanHistory h(file(), 1);
            h.record(branch, day, u"c"_s, rows(u"kept"_s), noon);
        }
        {
            // Make the pruning that follows the insert fail, as a full disk would.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"trigger"_s);
            db.setDatabaseName(file());
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(u"CREATE TRIGGER NO_DELETE BEFORE DELETE ON PLANO "
                                       "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"trigger"_s);
        PlanHistory h(file(), 1);
        QVERIFY_THROWS_EXCEPTION(HostError,
                                 h.record(branch, day, u"c"_s, rows(u"lost"_s), noon.addSecs(1)));
        QCOMPARE(h.count(), 1);
        QCOMPARE(markerOf(h.latest(branch, day)), u"kept"_s);
    }

    void killedWriterLeavesThePreviousState()
    {
        {
            PlanHistory h(file(), 1);
            h.record(branch, day, u"c"_s, rows(u"kept"_s), noon);
        }
        const qint64 sizeBefore = QFileInfo(file()).size();
        // A writer killed between its changes and its commit, with a plan too big for its page
        // cache: its changes are in the file already, their undo in the journal.
        const pid_t child = fork();
        if (child == 0) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
            db.setDatabaseName(file());
            if (db.open() && QSqlQuery(db).exec(u"PRAGMA cache_size = 10"_s) && db.transaction()) {
                QSqlQuery q(db);
                q.exec(u"DELETE FROM PLANO"_s);
                q.exec(u"INSERT INTO PLANO (CDFILIAL, DTREF, CRITERIOS, DTGRAVACAO, LINHAS) "
                       "VALUES ('0001', '2026-12-18', 'c', 'x', zeroblob(2000000))"_s);
                std::raise(SIGKILL);
            }
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QVERIFY(QFileInfo(file()).size() > sizeBefore);
        QVERIFY(QFileInfo::exists(file() + u"-journal"_s));
        PlanHistory h(file(), 1);
        QCOMPARE(h.count(), 1);
        QCOMPARE(markerOf(h.latest(branch, day)), u"kept"_s);
        h.record(branch, day, u"c"_s, rows(u"next"_s), noon.addSecs(1));
        QCOMPARE(markerOf(h.latest(branch, day)), u"next"_s);
    }

    void notAHistoryFile()
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        try {
            PlanHistory h(file());
            QFAIL("opened");
        } catch (const HostError& e) {
            QVERIFY2(e.message().contains(u"historico.sqlite"_s), qPrintable(e.message()));
        }
    }

    void criteriaText_data()
    {
        QTest::addColumn<QList<QStringList>>("list");
        QTest::addColumn<bool>("internacional");
        QTest::addColumn<QString>("expected");
        QTest::newRow("codes sorted, whatever the list's order")
            << QList<QStringList>{{u"S"_s, u"1"_s, u"TAM"_s},
                                  {u"S"_s, u"1"_s, u"AGV"_s},
                                  {u"N"_s, u"1"_s, u"GOL"_s}}
            << false
            << u"companhias=AGV,TAM;tipos=nacional;perfil=regular;"
               "servicos=refeicao,manuseio;periodicidade=seg,sex"_s;
        QTest::newRow("a pick outside the types checked is not asked for")
            << QList<QStringList>{{u"S"_s, u"2"_s, u"AAL"_s}, {u"S"_s, u"1"_s, u"AGV"_s}} << false
            << u"companhias=AGV;tipos=nacional;perfil=regular;"
               "servicos=refeicao,manuseio;periodicidade=seg,sex"_s;
        QTest::newRow("both types")
            << QList<QStringList>{{u"S"_s, u"2"_s, u"AAL"_s}, {u"S"_s, u"1"_s, u"AGV"_s}} << true
            << u"companhias=AAL,AGV;tipos=nacional,internacional;perfil=regular;"
               "servicos=refeicao,manuseio;periodicidade=seg,sex"_s;
    }
    void criteriaText()
    {
        QFETCH(QList<QStringList>, list);
        QFETCH(bool, internacional);
        QFETCH(QString, expected);
        FakeScreen screen;
        for (const Chb box : {Chb::chbnacional, Chb::chbregular, Chb::chbrefeicao, Chb::chbManuseio,
                              Chb::chbseg, Chb::chbsex})
            screen.boxes[box].checked = true;
        for (const Chb box : {Chb::chbdom, Chb::chbter, Chb::chbqua, Chb::chbqui, Chb::chbsab,
                              Chb::chbinternacional, Chb::chbextras, Chb::chbmiscelanea,
                              Chb::chbhanding, Chb::chbtodas, Chb::chbdiaria})
            screen.boxes[box].checked = false;
        screen.boxes[Chb::chbinternacional].checked = internacional;
        QCOMPARE(PlanHistory::criteriaText(screen, *companies(list)), expected);
    }

    void differingParts()
    {
        QCOMPARE(PlanHistory::differingParts(u"companhias=A;tipos=x;periodicidade=todas"_s,
                                             u"companhias=B;tipos=x;periodicidade=diaria"_s),
                 (QStringList{u"companhias"_s, u"periodicidade"_s}));
        QVERIFY(PlanHistory::differingParts(u"companhias=A"_s, u"companhias=A"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlanHistory)
#include "tst_planhistory.moc"
