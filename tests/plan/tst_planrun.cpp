#include "FakeScreen.h"
#include "ScriptedServer.h"
#include "host/Consiste.h"
#include "host/DayCount.h"
#include "host/MessageService.h"
#include "plan/PlanoAbast.h"

#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// The generation run: request, fan-out over the days, progress, cancel and clean-up.
class tst_PlanRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<FakeScreen> screen;
    std::unique_ptr<PlanoAbast> plano;
    std::shared_ptr<RecordingMessageService> messages;

    // Legs L1, L2, ... of company G3 with the given periodicities.
    void legs(const QStringList& periodicities)
    {
        QList<Packets::Leg> rows;
        for (const QString& p : periodicities)
            rows.append({u"G3"_s, u"GLO"_s, QString::number(rows.size() + 1), u"T1"_s, p});
        server->reply(u"GetVooTrecho"_s, ScriptedServer::okPacket(Packets::legs(rows)));
    }
    // One plan row per SetaSTP, keyed by the leg being prepared.
    void planRowPerLeg()
    {
        auto current = std::make_shared<QVariantList>();
        server->on(u"SetaSTP"_s, [current](ScriptedServer::Call& call) {
            *current = call.args;
            return ScriptedServer::ok();
        });
        server->on(u"GetRelPlanoVoo"_s, [current](ScriptedServer::Call&) {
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
        ClientDataset& rel = plano->cdsTrabRelatorio;
        for (int row = rel.recordCount() - 1; row >= 0; --row) // rows stand newest first
            out << rel.valueAt(row, rel.fieldIndex(u"INDPERIODO"_s)).toString();
        return out;
    }
    void run()
    {
        QVariantList params{u"P"_s};
        bool flag = true;
        plano->rpddPadraoBeforeGetQueryParams(params, flag);
        QCOMPARE(params, QVariantList{u"P"_s});
        QVERIFY(flag);
    }
    void checkIdle()
    {
        QVERIFY(!screen->panAnimVisible);
        QVERIFY(!screen->anmAnimActive);
        QVERIFY(!screen->lblVooVisible);
        QCOMPARE(screen->panAnimHeight, 106);
        QVERIFY(screen->baseControlsEnabled);
        QCOMPARE(screen->showAviDepth, 0);
        QVERIFY(!plano->cdsCompanhia.filtered());
        QVERIFY(!plano->cdsCompanhia.controlsDisabled());
    }

private Q_SLOTS:
    void init()
    {
        messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        server = std::make_unique<ScriptedServer>();
        screen = std::make_unique<FakeScreen>();
        screen->cdFilial = u"GRU1"_s;
        plano = std::make_unique<PlanoAbast>(*screen);
        screen->wire(*plano);
        boCancela = false;
        dtData = 0;
        stFilial.clear();
        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies({
                                             {u"S"_s, u"1"_s, u"G3"_s, u"GOL"_s},
                                             {u"S"_s, u"2"_s, u"IB"_s, u"IBERIA"_s},
                                         })));
        plano->CarregaCiaFilial();
        server->reply(u"GetCountClasse"_s,
                      ScriptedServer::okPacket(Packets::classes({{u"1"_s, u"0001"_s, u"Y"_s}})));
        plano->MontaTrabRelatorio();
        planRowPerLeg();
        server->clearCalls();
    }
    void cleanup()
    {
        plano.reset();
        screen.reset();
        server.reset();
        MessageService::install(nullptr);
    }

    void request()
    {
        legs({u"1111111"_s});
        run();
        QCOMPARE(plano->cdsTrabRelatorio.recordCount(), 1);
        server->clearCalls();
        screen->log.clear();

        // No leg matches: the table is emptied and no row is written.
        legs({});
        run();
        QCOMPARE(plano->cdsTrabRelatorio.recordCount(), 0);
        const QList<ScriptedServer::Call> calls = server->calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].method, u"GetVooTrecho"_s);
        QCOMPARE(calls[0].args, (QVariantList{u"_G3_IB"_s, u"%"_s, u"_______"_s, u"GRU1"_s}));
        QCOMPARE(calls[0].byRef, (QList<int>{1, 2, 3}));
        QCOMPARE(dtData, DayCount::fromDate(screen->dataRef));
        QCOMPARE(stFilial, u"GRU1"_s);
        QVERIFY(!screen->log.contains(u"panAnim height 137"_s));
        QCOMPARE(screen->lblAnimText, u"Gerando Plano de Abastecimento Global. Aguarde ..."_s);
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
            screen->click(Chb::chbtodas);
            for (Chb b : select)
                screen->click(b);
        }
        legs({periodicity});
        run();
        QCOMPARE(dayCodes(), codes);
        QCOMPARE(server->calls(u"SetaSTP"_s).size(), codes.size());
        // Each call carries the day's caption.
        if (!codes.isEmpty() && codes.first() == u"1"_s)
            QCOMPARE(plano->cdsTrabRelatorio
                         .valueAt(0, plano->cdsTrabRelatorio.fieldIndex(u"DSPERIODO"_s))
                         .toString(),
                     u"Diário"_s);
    }

    void weekdayCaptions()
    {
        legs({u"0100011"_s});
        run();
        ClientDataset& rel = plano->cdsTrabRelatorio;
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
        QCOMPARE(screen->progress, positions);
        QCOMPARE(screen->lblVooLog.first(), u"GLO1"_s);
        QVERIFY(screen->log.contains(u"panAnim height 137"_s));
        checkIdle();
    }

    void cancelDuringSecondLeg()
    {
        legs(QStringList(5, u"1111111"_s));
        int legsWritten = 0;
        // The click lands while leg 2 is written; it is handled at the dispatch of leg 3.
        server->on(u"DelReg"_s, [&](ScriptedServer::Call&) {
            ++legsWritten;
            return ScriptedServer::ok();
        });
        bool clicked = false;
        screen->onProcessEvents = [&] {
            if (legsWritten == 2 && !clicked) {
                clicked = true;
                plano->sbtCancelPVClick();
            }
        };
        QVERIFY_THROWS_EXCEPTION(SilentStop, run());
        QVERIFY(boCancela);
        QCOMPARE(server->calls(u"SetaSTP"_s).size(), 2);
        QCOMPARE(plano->cdsTrabRelatorio.recordCount(), 2);
        QVERIFY(messages->entries().isEmpty());
        checkIdle();

        // The next run starts clean.
        screen->onProcessEvents = nullptr;
        run();
        QVERIFY(!boCancela);
        QCOMPARE(plano->cdsTrabRelatorio.recordCount(), 5);
    }

    void cancelDuringLastLegDoesNotStop()
    {
        legs(QStringList(2, u"1111111"_s));
        server->on(u"DelReg"_s, [&](ScriptedServer::Call&) {
            if (server->calls(u"DelReg"_s).size() == 2)
                plano->sbtCancelPVClick();
            return ScriptedServer::ok();
        });
        run();
        QVERIFY(boCancela);
        QCOMPARE(plano->cdsTrabRelatorio.recordCount(), 2);
    }

    void failedCheckLeavesTheRequest()
    {
        legs({u"1111111"_s});
        run();
        server->clearCalls();
        dtData = 45000;
        stFilial = u"OLD1"_s;
        boCancela = true;
        screen->boxes[Chb::chbregular].checked = false;
        screen->boxes[Chb::chbextras].checked = false;
        QVERIFY_THROWS_EXCEPTION(ReportedError, run());
        QCOMPARE(dtData, 45000.0);
        QCOMPARE(stFilial, u"OLD1"_s);
        QVERIFY(boCancela);
        QVERIFY(server->calls().isEmpty());
        QCOMPARE(plano->cdsTrabRelatorio.recordCount(), 1); // the previous plan stays
        QCOMPARE(messages->errors(), QStringList{u"Perfil do vôo deve ser informado."_s});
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
        server->reply(failing, ScriptedServer::refused(u"Erro no servidor."_s));
        QVERIFY_THROWS_EXCEPTION(ReportedError, run());
        QVERIFY(boCancela);
        QCOMPARE(plano->cdsTrabRelatorio.recordCount(), rowsLeft);
        checkIdle();
    }

    void cleanUpOrder()
    {
        legs({u"1111111"_s});
        run();
        const QStringList& log = screen->log;
        QCOMPARE(log.first(), u"ActiveShowAvi"_s);
        QCOMPARE(log.mid(1, 7),
                 (QStringList{u"controls disabled"_s, u"anmAnim start"_s, u"panAnim show"_s,
                              u"lblVoo hide"_s, u"panAnim height 106"_s,
                              u"lblAnim Gerando Plano de Abastecimento Global. Aguarde ..."_s,
                              u"repaint"_s}));
        QCOMPARE(log.mid(log.size() - 7),
                 (QStringList{u"DeactiveShowAvi"_s, u"anmAnim stop"_s, u"panAnim hide"_s,
                              u"lblVoo hide"_s, u"controls enabled"_s, u"panAnim height 106"_s,
                              u"repaint"_s}));
    }

    void internationalOnlyNeverSendsNational()
    {
        screen->click(Chb::chbnacional);
        legs({});
        run();
        QCOMPARE(server->calls(u"GetVooTrecho"_s).value(0).args.value(0), QVariant(u"_IB"_s));
    }
};

QTEST_GUILESS_MAIN(tst_PlanRun)
#include "tst_planrun.moc"
