/*
 * Checks how a generated plan is compared with an earlier one and what the comparison reports.
 * Plans are written as short text lines, built into datasets by the fixture helpers, passed to
 * PlanChanges::compare, and the resulting report is flattened back into text for comparison. The
 * earlier plan comes either straight from such lines or from a PlanHistory database in a temporary
 * directory. The last test drives PlanChangesSource through generations and outputs and counts the
 * records left in the history.
 */
#include "ChangesFixture.h"
#include "FakeScreen.h"

#include "dataset/ClientDataset.h"
#include "plan/PlanChanges.h"
#include "plan/PlanChangesSource.h"
#include "plan/PlanHistory.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using namespace changesfixture;

// The changes report: each kind of change, in the plan's order, and its one-line cases.
class TestPlanChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests. Expected quantities such as "12,5" and "+0,5" use a
    // decimal comma, so the default locale is pinned and the machine's own settings cannot change
    // the result.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // A plan line reads day/company/flight/leg, then service=quantity pairs. An expected line
    // reads kind of change, flight, service, earlier quantity, new quantity and difference;
    // whole-leg changes stop after the flight.
    void compare_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("expected");
        // Most rows vary this plan: two legs of one day, the first with two services, one of them
        // with a fractional quantity. A row that keeps base[1] also checks that the untouched leg
        // 200 stays out of the report.
        const QStringList base = {u"1/AB/100/T1: A1=120; B2=12,5"_s, u"1/AB/200/T1: A1=80"_s};

        QTest::newRow("same plan twice")
            << base << base << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        QTest::newRow("leg added") << base << (base + QStringList{u"1/AB/150/T1: A1=10"_s})
                                   << QStringList{u"Trecho incluído 150"_s};
        // Leg 150 is followed by a leg of day 2, so the removed leg is missing from the middle of
        // the plan and not from its end. The day 2 leg stands in both plans and must yield no
        // line.
        QTest::newRow("leg removed, where it stood")
            << (base + QStringList{u"1/AB/150/T1: A1=10"_s, u"2/AB/90/T1: A1=1"_s})
            << (base + QStringList{u"2/AB/90/T1: A1=1"_s}) << QStringList{u"Trecho excluído 150"_s};
        // The two spaces before 4 surround the earlier quantity, which is blank because the
        // service was not there before. A removed service shows its earlier quantity and nothing
        // after it.
        QTest::newRow("service added")
            << base << QStringList{u"1/AB/100/T1: A1=120; B2=12,5; C3=4"_s, base[1]}
            << QStringList{u"Serviço incluído 100 C3  4"_s};
        QTest::newRow("service removed") << base << QStringList{u"1/AB/100/T1: B2=12,5"_s, base[1]}
                                         << QStringList{u"Serviço excluído 100 A1 120"_s};
        // The difference is new minus earlier and carries its sign: 100 - 120 gives -20, and 13 -
        // 12,5 gives +0,5. Each changed service gets a line of its own.
        QTest::newRow("quantities changed, with fractions")
            << base << QStringList{u"1/AB/100/T1: A1=100; B2=13"_s, base[1]}
            << QStringList{u"Quantidade alterada 100 A1 120 100 -20"_s,
                           u"Quantidade alterada 100 B2 12,5 13 +0,5"_s};
        QTest::newRow("same quantity written otherwise is no change")
            << QStringList{u"1/AB/100/T1: A1=12,50"_s} << QStringList{u"1/AB/100/T1: A1=12,5"_s}
            << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        // In the pinned locale the dot groups thousands and the comma marks decimals, yet "12.5"
        // must still be read as twelve and a half, so a plan kept from a desktop with another
        // locale shows no false change.
        QTest::newRow("a plan written under another locale compares by value")
            << QStringList{u"1/AB/100/T1: A1=12.5"_s} << QStringList{u"1/AB/100/T1: A1=12,5"_s}
            << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        // With no number to subtract, the line shows both texts and ends without a difference.
        QTest::newRow("a text that is no number compares as text")
            << QStringList{u"1/AB/100/T1: A1=x"_s} << QStringList{u"1/AB/100/T1: A1=y"_s}
            << QStringList{u"Quantidade alterada 100 A1 x y"_s};
        QTest::newRow("flight in other letter case is the same leg")
            << QStringList{u"1/AB/x12/T1: A1=1"_s} << QStringList{u"1/AB/X12/T1: A1=1"_s}
            << QStringList{u"Nenhuma alteração em relação ao plano de teste."_s};
        // Both inputs are given out of order. Day 1 comes first with flights 7, 95 and 123; sorted
        // as text, 123 would come before 7. Within flight 123 the changed A1 precedes the added
        // B2. Flight 95 of day 2 is equal in both plans, so only the new flight 95 of day 1 is
        // listed.
        QTest::newRow("plan order: day, flight as a number; every kind at once")
            << QStringList{u"2/AB/95/T1: A1=1"_s, u"1/AB/123/T1: A1=5"_s, u"1/AB/7/T1: A1=1"_s}
            << QStringList{u"1/AB/123/T1: A1=6; B2=1"_s, u"1/AB/95/T1: A1=1"_s,
                           u"2/AB/95/T1: A1=1"_s}
            << QStringList{u"Trecho excluído 7"_s, u"Trecho incluído 95"_s,
                           u"Quantidade alterada 123 A1 5 6 +1"_s, u"Serviço incluído 123 B2  1"_s};
        // A removed leg is one line however many services it had: leg 100 carries two but is
        // reported once.
        QTest::newRow("every leg cancelled: every leg removed")
            << base << QStringList()
            << QStringList{u"Trecho excluído 100"_s, u"Trecho excluído 200"_s};
    }
    void compare()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, expected);
        // The current plan is the first argument and the earlier one the second; swapped,
        // additions would be reported as removals and the differences would change sign.
        const auto report = PlanChanges::compare(*plan(after), earlier(before));
        QCOMPARE(lines(*report), expected);
    }

    // Reads the report's fields directly, since the one-line form used by the other tests leaves
    // out the day's text, the leg's and class's abbreviations, the service's description and the
    // branch.
    void reportDatasetHasTheLegAndTheBranch()
    {
        const auto report = PlanChanges::compare(*plan({u"1/AB/100/T1: A1=2"_s}),
                                                 earlier({u"1/AB/100/T1: A1=1"_s}));
        // A single record is expected, so the field reads below can only concern the changed
        // service A1.
        QCOMPARE(report->recordCount(), 1);
        QCOMPARE(report->asString(u"DSPERIODO"_s), u"Dia 1"_s);
        QCOMPARE(report->asString(u"SGTRECHO"_s), u"GRU"_s);
        QCOMPARE(report->asString(u"SGCLASSE"_s), u"Y"_s);
        QCOMPARE(report->asString(u"DSSERV"_s), u"Serviço A1"_s);
        QCOMPARE(report->asString(u"CDFILIAL"_s), u"0001"_s);
    }

    void filteredPlanSeesTheEarlierOneThroughItsFilter()
    {
        // One company's pages: the other company's legs are not "removed".
        auto now = plan({u"1/AB/100/T1: A1=1"_s});
        // The filter limits the current plan to company AB, and the comparison applies the same
        // limit to the earlier plan. Without it leg 300 of company CD would be listed as removed.
        now->setFilter(u"CDCIA = 'AB'"_s);
        now->setFiltered(true);
        const auto report =
            PlanChanges::compare(*now, earlier({u"1/AB/100/T1: A1=2"_s, u"1/CD/300/T1: A1=1"_s}));
        QCOMPARE(lines(*report), QStringList{u"Quantidade alterada 100 A1 2 1 -1"_s});
    }

    // No filter is set here. The last argument, true, marks the plan as a part covering some
    // companies, which are then known from the legs it has: AB is compared and CD is left alone.
    void companyPartSeesOnlyItsCompanies()
    {
        const auto report =
            PlanChanges::compare(*plan({u"1/AB/100/T1: A1=1"_s}),
                                 earlier({u"1/AB/100/T1: A1=2"_s, u"1/CD/300/T1: A1=1"_s}), true);
        QCOMPARE(lines(*report), QStringList{u"Quantidade alterada 100 A1 2 1 -1"_s});
    }

    // A company's part with no leg left (every leg of it cancelled) still names its company
    // through its filter: that company's legs are removed, no other's.
    void companyPartWithoutLegs()
    {
        // An empty plan has no leg to take a company from, so the filter is the only source. CD's
        // leg 300 is reported as removed, while AB's leg 100 is not mentioned.
        auto now = plan({});
        now->setFilter(u"CDCIA = 'CD'"_s);
        now->setFiltered(true);
        const auto report = PlanChanges::compare(
            *now, earlier({u"1/AB/100/T1: A1=2"_s, u"1/CD/300/T1: A1=1"_s}), true);
        QCOMPARE(lines(*report), QStringList{u"Trecho excluído 300"_s});
    }

    void baselineFromHistory_data()
    {
        QTest::addColumn<QString>("recordedCriteria");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no earlier plan")
            << QString()
            << u"Não há plano anterior desta filial e data de referência com que comparar."_s;
        QTest::newRow("same criteria: compared")
            << u"companhias=AB;periodicidade=todas"_s
            << u"Nenhuma alteração em relação ao plano gravado em 17/12/2026 09:30."_s;
        // Only the criterion that differs is named: the companies are AB,CD against AB, while the
        // periodicity is equal and stays out of the message.
        QTest::newRow("other criteria: not compared, says why")
            << u"companhias=AB,CD;periodicidade=todas"_s
            << u"Não comparado: o plano gravado em 17/12/2026 09:30 desta filial e data de "
               "referência foi gerado com outros critérios (companhias)."_s;
        // Criteria present on one side only count as different too: tipos, perfil and servicos are
        // missing from the current plan's text. The companies are equal, so four names are listed.
        QTest::newRow("other criteria: named in the screen's words")
            << u"companhias=AB;tipos=nacional;perfil=regular;servicos=refeicao;"
               "periodicidade=seg"_s
            << u"Não comparado: o plano gravado em 17/12/2026 09:30 desta filial e data de "
               "referência foi gerado com outros critérios (tipo de companhia, perfil do vôo, "
               "serviços, periodicidade)."_s;
    }
    // The recorded and the current plan are built from the same legs, so the report can hold only
    // the line that tells how the baseline was chosen or why it was refused.
    void baselineFromHistory()
    {
        QFETCH(QString, recordedCriteria);
        QFETCH(QString, expected);
        // Each data row gets a new directory and so an empty history. It is declared before the
        // history, which is therefore destroyed before the directory is removed.
        QTemporaryDir dir;
        PlanHistory history(dir.filePath(u"h.sqlite"_s));
        const QStringList legs = {u"1/AB/100/T1: A1=1"_s};
        // Empty criteria stand for the case without an earlier plan: nothing is recorded and the
        // history stays empty.
        if (!recordedCriteria.isEmpty())
            history.record(u"0001"_s, QDate(2026, 12, 18), recordedCriteria, plan(legs)->toPacket(),
                           QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        const PlanBaseline b = PlanChanges::fromHistory(history, u"0001"_s, QDate(2026, 12, 18),
                                                        u"companhias=AB;periodicidade=todas"_s);
        const auto report = PlanChanges::compare(*plan(legs), b);
        QCOMPARE(lines(*report), QStringList{expected});
    }

    void theGenerationsOwnRecordIsNoEarlierPlan()
    {
        QTemporaryDir dir;
        PlanHistory history(dir.filePath(u"h.sqlite"_s));
        const QString c = u"companhias=AB"_s;
        const QDate day(2026, 12, 18);
        history.record(u"0001"_s, day, c, plan({u"1/AB/100/T1: A1=1"_s})->toPacket(),
                       QDateTime(day, QTime(8, 0)));
        // This record holds the same quantities as the plan compared below. Passing its id to
        // fromHistory leaves it out, so the 8:00 record becomes the baseline and A1 goes from 1 to
        // 3; compared with itself the plan would show no change.
        const qint64 own =
            history.record(u"0001"_s, day, c, plan({u"1/AB/100/T1: A1=3"_s})->toPacket(),
                           QDateTime(day, QTime(9, 0)));
        const auto report =
            PlanChanges::compare(*plan({u"1/AB/100/T1: A1=3"_s}),
                                 PlanChanges::fromHistory(history, u"0001"_s, day, c, own));
        QCOMPARE(lines(*report), QStringList{u"Quantidade alterada 100 A1 1 3 +2"_s});
    }

    // Printed, then saved: one generation, one record; the changes report records nothing.
    void recordsEachGenerationOnce()
    {
        QTemporaryDir dir;
        PlanSettings settings;
        settings.historyFolder = dir.path();
        FakeScreen screen;
        ClientDataset companies;
        const auto current = plan({u"1/AB/100/T1: A1=1"_s});
        PlanChangesSource source(screen, companies, *current, settings);
        // Opens the history file anew for each count, so the number is what was stored on disk and
        // not a state kept by the source.
        const auto recorded = [&dir] {
            return PlanHistory(PlanHistory::fileIn(dir.path())).count();
        };

        // Output alone records nothing: a generation has to be announced through planGenerated
        // first.
        source.afterOutput(QString());
        QCOMPARE(recorded(), 0);
        // The first output after a generation writes the record; the second finds that generation
        // already recorded.
        source.planGenerated();
        source.afterOutput(QString());
        source.afterOutput(QString());
        QCOMPARE(recorded(), 1);
        // A second generation is now waiting. The two other reports neither record it nor use it
        // up, so the plan's own output at the end still brings the count to 2.
        source.planGenerated();
        source.afterOutput(PlanChangesSource::name());
        QCOMPARE(recorded(), 1);
        // Nor does any other report made from the plan: only the plan itself.
        source.afterOutput(u"resumoProducao"_s);
        QCOMPARE(recorded(), 1);
        source.afterOutput(QString());
        QCOMPARE(recorded(), 2);
    }
};

// Runs without a graphical display. The moc include after it is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(TestPlanChanges)
#include "tst_planchanges.moc"
