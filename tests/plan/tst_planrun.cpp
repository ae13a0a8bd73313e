#include "PlanFixture.h"

#include "base/DayCount.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "plan/PlanLogic.h"

#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// The generation run: request, fan-out over the days, progress, cancel and clean-up.
class TestPlanRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlanFixture> fx;

    // Legs L1, L2, ... of company G3 with the given periodicities.
    void legs(const QStringList& periodicities)
    {
        QList<Packets::Leg> rows;
        for (const QString& p : periodicities)
            rows.append({u"G3"_s, u"GLO"_s, QString::number(rows.size() + 1), u"T1"_s, p});
        fx->server.reply(u"GetVooTrecho"_s, ScriptedServer::okPacket(Packets::legs(rows)));
    }
    // One plan row per SetaSTP, keyed by the leg being prepared.
    void planRowPerLeg()
    {
        auto current = std::make_shared<QVariantList>();
        fx->server.on(u"SetaSTP"_s, [current](ScriptedServer::Call& call) {
            *current = call.args;
            return ScriptedServer::ok();
        });
        fx->server.on(u"GetRelPlanoVoo"_s, [current](ScriptedServer::Call&) {
            Packets::PlanRow r;
            r.cdCiaRelp = current->value(2).toString();
            r.nrVooRel = current->value(3).toString();
            r.cdTrechoRel = current->value(4).toString();
            r.cdServico = u"REF01"_s;
            r.qtAtuaProRel = 1;
            return ScriptedServer::okPacket(Packets::planRows({r}));
        });
    }
    // The day codes sent to GravaRel, read back from the SetaSTP dates and the rows.
    QStringList dayCodes() const
    {
        QStringList out;
        ClientDataset& rel = fx->plano.cdsTrabRelatorio;
        for (int row = rel.recordCount() - 1; row >= 0; --row) // rows stand newest first
            out << rel.valueAt(row, rel.fieldIndex(u"INDPERIODO"_s)).toString();
        return out;
    }
    void run() { fx->plano.run.generate(); }
    void checkIdle()
    {
        QCOMPARE(fx->screen.busy, FakeScreen::Busy::Idle);
        QVERIFY(!fx->screen.baseControlsLocked);
        QCOMPARE(fx->screen.showAviDepth, 0);
        QVERIFY(!fx->plano.cdsCompanhia.filtered());
        QVERIFY(!fx->plano.cdsCompanhia.controlsDisabled());
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<PlanFixture>();
        fx->screen.cdFilial = u"GRU1"_s;
        fx->loadCompanies({
            {u"S"_s, u"1"_s, u"G3"_s, u"GOL"_s},
            {u"S"_s, u"2"_s, u"IB"_s, u"IBERIA"_s},
        });
        fx->layOut({{u"1"_s, u"0001"_s, u"Y"_s}});
        planRowPerLeg();
        fx->server.clearCalls();
    }
    void cleanup() { fx.reset(); }

    void request()
    {
        legs({u"1111111"_s});
        run();
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), 1);
        fx->server.clearCalls();
        fx->screen.log.clear();
        fx->screen.legs.clear();

        // No leg matches: the table is emptied and no row is written.
        legs({});
        run();
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), 0);
        const QList<ScriptedServer::Call> calls = fx->server.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].method, u"GetVooTrecho"_s);
        QCOMPARE(calls[0].args, (QVariantList{u"_G3_IB"_s, u"%"_s, u"_______"_s, u"GRU1"_s}));
        QCOMPARE(calls[0].byRef, (QList<int>{1, 2, 3}));
        QCOMPARE(dtData, DayCount::fromDate(fx->screen.dataRef));
        QCOMPARE(stFilial, u"GRU1"_s);
        QVERIFY(fx->screen.legs.isEmpty()); // the panel never shows a leg
        QCOMPARE(fx->screen.caption, u"Gerando Plano de Abastecimento Global. Aguarde ..."_s);
        checkIdle();
    }

    void fanOut_data()
    {
        QTest::addColumn<QList<Chb>>("select"); // clicked after unchecking "Todas"; empty: "Todas"
        QTest::addColumn<QString>("periodicity");
        QTest::addColumn<QStringList>("codes");

        QTest::newRow("todas, daily leg") << QList<Chb>{} << u"1111111"_s << QStringList{u"1"_s};
        QTest::newRow("todas, sun tue thu")
            << QList<Chb>{} << u"1010100"_s << QStringList{u"2"_s, u"4"_s, u"6"_s};
        QTest::newRow("mon+tue, sun tue thu")
            << QList<Chb>{Chb::chbseg, Chb::chbter} << u"1010100"_s << QStringList{u"4"_s};
        QTest::newRow("saturday, daily leg")
            << QList<Chb>{Chb::chbsab} << u"1111111"_s << QStringList{};
        QTest::newRow("diaria, daily leg")
            << QList<Chb>{Chb::chbdiaria} << u"1111111"_s << QStringList{u"1"_s};
        QTest::newRow("diaria, saturday leg")
            << QList<Chb>{Chb::chbdiaria} << u"0000001"_s << QStringList{u"1"_s};
        QTest::newRow("todas, short periodicity") << QList<Chb>{} << u"01"_s << QStringList{u"3"_s};
        QTest::newRow("saturday leg, saturday")
            << QList<Chb>{Chb::chbsab} << u"0000001"_s << QStringList{u"8"_s};
    }
    void fanOut()
    {
        QFETCH(QList<Chb>, select);
        QFETCH(QString, periodicity);
        QFETCH(QStringList, codes);
        if (!select.isEmpty()) {
            fx->screen.click(Chb::chbtodas);
            for (Chb b : select)
                fx->screen.click(b);
        }
        legs({periodicity});
        run();
        QCOMPARE(dayCodes(), codes);
        QCOMPARE(fx->server.calls(u"SetaSTP"_s).size(), codes.size());
        // Each call carries the day's caption.
        if (!codes.isEmpty() && codes.first() == u"1"_s)
            QCOMPARE(fx->plano.cdsTrabRelatorio
                         .valueAt(0, fx->plano.cdsTrabRelatorio.fieldIndex(u"DSPERIODO"_s))
                         .toString(),
                     u"Diário"_s);
    }

    void weekdayCaptions()
    {
        legs({u"0100011"_s});
        run();
        ClientDataset& rel = fx->plano.cdsTrabRelatorio;
        QStringList captions;
        for (int row = rel.recordCount() - 1; row >= 0; --row)
            captions << rel.valueAt(row, rel.fieldIndex(u"DSPERIODO"_s)).toString();
        QCOMPARE(captions, (QStringList{u"Segunda-Feira"_s, u"Sexta-Feira"_s, u"Sábado"_s}));
    }

    void progress_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("3 legs") << 3 << QList<int>{33, 67, 100};
        QTest::newRow("8 legs") << 8 << QList<int>{12, 25, 38, 50, 62, 75, 88, 100};
    }
    void progress()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, positions);
        legs(QStringList(count, u"1111111"_s));
        run();
        // Each leg is shown as it starts, with its place in the run; the bar's position of
        // leg n of count follows from the two.
        QStringList shown;
        QList<int> bar;
        for (int n = 1; n <= count; ++n) {
            shown << u"%1/%2 GLO%1"_s.arg(n).arg(count);
            bar << PlanRun::progress(n, count);
        }
        QCOMPARE(fx->screen.legs, shown);
        QCOMPARE(bar, positions);
        checkIdle();
    }

    void cancelDuringSecondLeg()
    {
        legs(QStringList(5, u"1111111"_s));
        int legsWritten = 0;
        // The click lands while leg 2 is written; it is handled at the dispatch of leg 3.
        fx->server.on(u"DelReg"_s, [&](ScriptedServer::Call&) {
            ++legsWritten;
            return ScriptedServer::ok();
        });
        bool clicked = false;
        fx->screen.onProcessEvents = [&] {
            if (legsWritten == 2 && !clicked) {
                clicked = true;
                fx->plano.run.cancel();
            }
        };
        QVERIFY_THROWS_EXCEPTION(SilentStop, run());
        QVERIFY(boCancela);
        QCOMPARE(fx->server.calls(u"SetaSTP"_s).size(), 2);
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), 2);
        QVERIFY(fx->messages->entries().isEmpty());
        checkIdle();

        // The next run starts clean.
        fx->screen.onProcessEvents = nullptr;
        run();
        QVERIFY(!boCancela);
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), 5);
    }

    void cancelDuringLastLegDoesNotStop()
    {
        legs(QStringList(2, u"1111111"_s));
        fx->server.on(u"DelReg"_s, [&](ScriptedServer::Call&) {
            if (fx->server.calls(u"DelReg"_s).size() == 2)
                fx->plano.run.cancel();
            return ScriptedServer::ok();
        });
        run();
        QVERIFY(boCancela);
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), 2);
    }

    void failedCheckLeavesTheRequest()
    {
        legs({u"1111111"_s});
        run();
        fx->server.clearCalls();
        dtData = 45000;
        stFilial = u"OLD1"_s;
        boCancela = true;
        fx->screen.boxes[Chb::chbregular].checked = false;
        fx->screen.boxes[Chb::chbextras].checked = false;
        QVERIFY_THROWS_EXCEPTION(ReportedError, run());
        QCOMPARE(dtData, 45000.0);
        QCOMPARE(stFilial, u"OLD1"_s);
        QVERIFY(boCancela);
        QVERIFY(fx->server.calls().isEmpty());
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), 1); // the previous plan stays
        QCOMPARE(fx->messages->errors(), QStringList{u"Perfil do vôo deve ser informado."_s});
        checkIdle();
    }

    void serverFailuresSetCancel_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("GetVooTrecho") << u"GetVooTrecho"_s << 1; // the previous run's row stays
        QTest::newRow("GetRelPlanoVoo") << u"GetRelPlanoVoo"_s << 0;
    }
    void serverFailuresSetCancel()
    {
        QFETCH(QString, failing);
        QFETCH(int, rowsLeft);
        legs({u"1111111"_s});
        run();
        fx->server.reply(failing, ScriptedServer::refused(u"Erro no servidor."_s));
        QVERIFY_THROWS_EXCEPTION(ReportedError, run());
        QVERIFY(boCancela);
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), rowsLeft);
        checkIdle();
    }

    void cleanUpOrder()
    {
        legs({u"1111111"_s});
        run();
        // The run's states in order; the leg's cancel check lies between "Cancelar" and the leg.
        QCOMPARE(fx->screen.log,
                 (QStringList{u"ActiveShowAvi"_s, u"lock base controls"_s,
                              u"preparing Gerando Plano de Abastecimento Global. Aguarde ..."_s,
                              u"processEvents"_s, u"cancel"_s, u"leg 1/1 GLO1"_s,
                              u"DeactiveShowAvi"_s, u"idle"_s}));
    }

    void internationalOnlyNeverSendsNational()
    {
        fx->screen.click(Chb::chbnacional);
        legs({});
        run();
        QCOMPARE(fx->server.calls(u"GetVooTrecho"_s).value(0).args.value(0), QVariant(u"_IB"_s));
    }
};

QTEST_GUILESS_MAIN(TestPlanRun)
#include "tst_planrun.moc"
