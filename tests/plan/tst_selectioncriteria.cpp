#include "FakeScreen.h"
#include "ScriptedServer.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "plan/PlanoAbast.h"

#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// The checks and encodings of the selections, and the rules tying the boxes together.
class tst_SelectionCriteria : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<FakeScreen> screen;
    std::unique_ptr<PlanoAbast> plano;
    std::shared_ptr<RecordingMessageService> messages;

    void setBoxes(const QList<Chb>& on, const QList<Chb>& off)
    {
        for (Chb b : on)
            screen->boxes[b].checked = true;
        for (Chb b : off)
            screen->boxes[b].checked = false;
    }

private Q_SLOTS:
    void init()
    {
        messages = std::make_shared<RecordingMessageService>();
        MessageService::install(messages);
        server = std::make_unique<ScriptedServer>();
        screen = std::make_unique<FakeScreen>();
        plano = std::make_unique<PlanoAbast>(*screen);
        screen->wire(*plano);
        // Picked: GOL (G3, national) and IBERIA (IB, international); AZUL national unpicked.
        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies({
                                             {u"S"_s, u"2"_s, u"IB"_s, u"IBERIA"_s},
                                             {u"S"_s, u"1"_s, u"G3"_s, u"GOL"_s},
                                             {u"N"_s, u"1"_s, u"AD"_s, u"AZUL"_s},
                                         })));
        plano->CarregaCiaFilial();
    }
    void cleanup()
    {
        plano.reset();
        screen.reset();
        server.reset();
        MessageService::install(nullptr);
    }

    void encodings_data()
    {
        QTest::addColumn<QList<Chb>>("on");
        QTest::addColumn<QList<Chb>>("off");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("stCias");
        QTest::addColumn<QString>("stPerfil");
        QTest::addColumn<QString>("stPeriodo");

        QTest::newRow("start-up states") << QList<Chb>{} << QList<Chb>{} << u"IDCHECK = 'S'"_s
                                         << u"_G3_IB"_s << u"%"_s << u"_______"_s;
        QTest::newRow("national, regular")
            << QList<Chb>{} << QList<Chb>{Chb::chbinternacional, Chb::chbextras}
            << u"IDCHECK = 'S' and IDNACCIA = '1'"_s << u"_G3"_s << u"1"_s << u"_______"_s;
        QTest::newRow("international, extras")
            << QList<Chb>{} << QList<Chb>{Chb::chbnacional, Chb::chbregular}
            << u"IDCHECK = 'S' and IDNACCIA = '2'"_s << u"_IB"_s << u"2"_s << u"_______"_s;
        QTest::newRow("daily") << QList<Chb>{Chb::chbdiaria} << QList<Chb>{Chb::chbtodas}
                               << u"IDCHECK = 'S'"_s << u"_G3_IB"_s << u"%"_s << u"1111111"_s;
        QTest::newRow("monday and wednesday")
            << QList<Chb>{Chb::chbseg, Chb::chbqua} << QList<Chb>{Chb::chbtodas}
            << u"IDCHECK = 'S'"_s << u"_G3_IB"_s << u"%"_s << u"_2_2___"_s;
        QTest::newRow("saturday only")
            << QList<Chb>{Chb::chbsab} << QList<Chb>{Chb::chbtodas} << u"IDCHECK = 'S'"_s
            << u"_G3_IB"_s << u"%"_s << u"______2"_s;
        QTest::newRow("one service box suffices")
            << QList<Chb>{} << QList<Chb>{Chb::chbrefeicao, Chb::chbmiscelanea, Chb::chbhanding}
            << u"IDCHECK = 'S'"_s << u"_G3_IB"_s << u"%"_s << u"_______"_s;
    }
    void encodings()
    {
        QFETCH(QList<Chb>, on);
        QFETCH(QList<Chb>, off);
        QFETCH(QString, filter);
        QFETCH(QString, stCias);
        QFETCH(QString, stPerfil);
        QFETCH(QString, stPeriodo);

        setBoxes(on, off);
        const Criterios c = plano->ValidaCriterios();
        QCOMPARE(c.stCias, stCias);
        QCOMPARE(c.stPerfil, stPerfil);
        QCOMPARE(c.stPeriodo, stPeriodo);
        QCOMPARE(plano->cdsCompanhia.filter(), filter);
        QVERIFY(plano->cdsCompanhia.filtered());
        QVERIFY(messages->entries().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QList<Chb>>("off");
        QTest::addColumn<bool>("unpickAll");
        QTest::addColumn<QString>("message");

        QTest::newRow("no type, no profile: only the type")
            << QList<Chb>{Chb::chbnacional, Chb::chbinternacional, Chb::chbregular, Chb::chbextras}
            << false << u"Tipo de companhia deve ser informado."_s;
        QTest::newRow("no company picked, no profile")
            << QList<Chb>{Chb::chbregular, Chb::chbextras} << true
            << u"Companhia deve ser informada."_s;
        QTest::newRow("no profile") << QList<Chb>{Chb::chbregular, Chb::chbextras} << false
                                    << u"Perfil do vôo deve ser informado."_s;
        QTest::newRow("no service, no period")
            << QList<Chb>{Chb::chbrefeicao, Chb::chbmiscelanea, Chb::chbhanding, Chb::chbManuseio,
                          Chb::chbtodas}
            << false << u"Tipo de serviço deve ser informado."_s;
        QTest::newRow("no period")
            << QList<Chb>{Chb::chbtodas} << false << u"Periodicidade deve ser informada."_s;
    }
    void failures()
    {
        QFETCH(QList<Chb>, off);
        QFETCH(bool, unpickAll);
        QFETCH(QString, message);

        if (unpickAll) {
            server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(
                                                 {{u"N"_s, u"1"_s, u"G3"_s, u"GOL"_s}})));
            plano->CarregaCiaFilial();
        }
        setBoxes({}, off);
        QVERIFY_THROWS_EXCEPTION(ReportedError, plano->ValidaCriterios());
        QCOMPARE(messages->errors(), QStringList{message});
    }

    void nationalOnlyWithOnlyInternationalPicks()
    {
        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(
                                             {{u"S"_s, u"2"_s, u"IB"_s, u"IBERIA"_s},
                                              {u"N"_s, u"1"_s, u"G3"_s, u"GOL"_s}})));
        plano->CarregaCiaFilial();
        setBoxes({}, {Chb::chbinternacional, Chb::chbregular, Chb::chbextras});
        QVERIFY_THROWS_EXCEPTION(ReportedError, plano->ValidaCriterios());
        QCOMPARE(messages->errors(), QStringList{u"Companhia deve ser informada."_s});
        QCOMPARE(plano->cdsCompanhia.filter(), u"IDCHECK = 'S' and IDNACCIA = '1'"_s);
    }

    void companyListOfOneFourCharacterCode()
    {
        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(
                                             {{u"S"_s, u"1"_s, u"ABCD"_s, u"QUATRO"_s}})));
        plano->CarregaCiaFilial();
        QCOMPARE(plano->ValidaCriterios().stCias, u"_ABCD"_s);
    }

    void periodicityBoxes()
    {
        // Start-up: "Todas" checked, everything else disabled and unchecked.
        screen->click(Chb::chbtodas);
        for (Chb b : {Chb::chbdiaria, Chb::chbdom, Chb::chbsab})
            QVERIFY(screen->enabled(b));
        screen->click(Chb::chbsab);
        screen->click(Chb::chbseg);

        // Checking "Diária" unchecks and locks the weekdays and "Todas".
        screen->click(Chb::chbdiaria);
        for (Chb b : {Chb::chbtodas, Chb::chbdom, Chb::chbseg, Chb::chbsab}) {
            QVERIFY(!screen->enabled(b));
            QVERIFY(!screen->checked(b));
        }
        QCOMPARE(plano->ValidaCriterios().stPeriodo, u"1111111"_s);

        screen->click(Chb::chbdiaria);
        for (Chb b : {Chb::chbtodas, Chb::chbdom, Chb::chbsab})
            QVERIFY(screen->enabled(b));
        QVERIFY(screen->enabled(Chb::chbdiaria));

        screen->click(Chb::chbqua);
        screen->click(Chb::chbtodas);
        for (Chb b : {Chb::chbdiaria, Chb::chbqua}) {
            QVERIFY(!screen->enabled(b));
            QVERIFY(!screen->checked(b));
        }
        QVERIFY(screen->enabled(Chb::chbtodas));
        // The other groups are never touched.
        QVERIFY(screen->checked(Chb::chbnacional) && screen->checked(Chb::chbregular) &&
                screen->checked(Chb::chbrefeicao));
    }

    void serviceFlagsFollowTheirBoxes()
    {
        for (Chb b : {Chb::chbrefeicao, Chb::chbmiscelanea, Chb::chbhanding, Chb::chbManuseio})
            screen->click(b);
        QCOMPARE((QList<int>{screen->tag(Chb::chbrefeicao), screen->tag(Chb::chbmiscelanea),
                             screen->tag(Chb::chbhanding), screen->tag(Chb::chbManuseio)}),
                 (QList<int>{0, 0, 0, 0}));
        screen->click(Chb::chbhanding);
        QCOMPARE((QList<int>{screen->tag(Chb::chbrefeicao), screen->tag(Chb::chbmiscelanea),
                             screen->tag(Chb::chbhanding), screen->tag(Chb::chbManuseio)}),
                 (QList<int>{0, 0, 3, 0}));
        QCOMPARE(plano->ValidaCriterios().stPerfil, u"%"_s);
        screen->click(Chb::chbManuseio);
        screen->click(Chb::chbManuseio);
        screen->click(Chb::chbManuseio);
        QCOMPARE(screen->tag(Chb::chbManuseio), 5);
    }
};

QTEST_GUILESS_MAIN(tst_SelectionCriteria)
#include "tst_selectioncriteria.moc"
