#include "PlanFixture.h"

#include "host/Consiste.h"
#include "host/MessageService.h"
#include "plan/PlanLogic.h"

#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// The checks and encodings of the selections, and the rules tying the boxes together.
class TestSelectionCriteria : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlanFixture> fx;

    void setBoxes(const QList<Chb>& on, const QList<Chb>& off)
    {
        for (Chb b : on)
            fx->screen.boxes[b].checked = true;
        for (Chb b : off)
            fx->screen.boxes[b].checked = false;
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<PlanFixture>();
        // Picked: GOL (G3, national) and IBERIA (IB, international); AZUL national unpicked.
        fx->loadCompanies({
            {u"S"_s, u"2"_s, u"IB"_s, u"IBERIA"_s},
            {u"S"_s, u"1"_s, u"G3"_s, u"GOL"_s},
            {u"N"_s, u"1"_s, u"AD"_s, u"AZUL"_s},
        });
    }
    void cleanup() { fx.reset(); }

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
        const LegRequest c = fx->plano.criteria.ValidaCriterios();
        QCOMPARE(c.stCias, stCias);
        QCOMPARE(c.stPerfil, stPerfil);
        QCOMPARE(c.stPeriodo, stPeriodo);
        QCOMPARE(fx->plano.cdsCompanhia.filter(), filter);
        QVERIFY(fx->plano.cdsCompanhia.filtered());
        QVERIFY(fx->messages->entries().isEmpty());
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
            fx->server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(
                                                    {{u"N"_s, u"1"_s, u"G3"_s, u"GOL"_s}})));
            fx->plano.companies.loadForBranch();
        }
        setBoxes({}, off);
        QVERIFY_THROWS_EXCEPTION(ReportedError, fx->plano.criteria.ValidaCriterios());
        QCOMPARE(fx->messages->errors(), QStringList{message});
    }

    void nationalOnlyWithOnlyInternationalPicks()
    {
        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(
                                                {{u"S"_s, u"2"_s, u"IB"_s, u"IBERIA"_s},
                                                 {u"N"_s, u"1"_s, u"G3"_s, u"GOL"_s}})));
        fx->plano.companies.loadForBranch();
        setBoxes({}, {Chb::chbinternacional, Chb::chbregular, Chb::chbextras});
        QVERIFY_THROWS_EXCEPTION(ReportedError, fx->plano.criteria.ValidaCriterios());
        QCOMPARE(fx->messages->errors(), QStringList{u"Companhia deve ser informada."_s});
        QCOMPARE(fx->plano.cdsCompanhia.filter(), u"IDCHECK = 'S' and IDNACCIA = '1'"_s);
    }

    void companyListOfOneFourCharacterCode()
    {
        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies(
                                                {{u"S"_s, u"1"_s, u"ABCD"_s, u"QUATRO"_s}})));
        fx->plano.companies.loadForBranch();
        QCOMPARE(fx->plano.criteria.ValidaCriterios().stCias, u"_ABCD"_s);
    }

    void periodicityBoxes()
    {
        // Start-up: "Todas" checked, everything else disabled and unchecked.
        fx->screen.click(Chb::chbtodas);
        for (Chb b : {Chb::chbdiaria, Chb::chbdom, Chb::chbsab})
            QVERIFY(fx->screen.enabled(b));
        fx->screen.click(Chb::chbsab);
        fx->screen.click(Chb::chbseg);

        // Checking "Diária" unchecks and locks the weekdays and "Todas".
        fx->screen.click(Chb::chbdiaria);
        for (Chb b : {Chb::chbtodas, Chb::chbdom, Chb::chbseg, Chb::chbsab}) {
            QVERIFY(!fx->screen.enabled(b));
            QVERIFY(!fx->screen.checked(b));
        }
        QCOMPARE(fx->plano.criteria.ValidaCriterios().stPeriodo, u"1111111"_s);

        fx->screen.click(Chb::chbdiaria);
        for (Chb b : {Chb::chbtodas, Chb::chbdom, Chb::chbsab})
            QVERIFY(fx->screen.enabled(b));
        QVERIFY(fx->screen.enabled(Chb::chbdiaria));

        fx->screen.click(Chb::chbqua);
        fx->screen.click(Chb::chbtodas);
        for (Chb b : {Chb::chbdiaria, Chb::chbqua}) {
            QVERIFY(!fx->screen.enabled(b));
            QVERIFY(!fx->screen.checked(b));
        }
        QVERIFY(fx->screen.enabled(Chb::chbtodas));
        // The other groups are never touched.
        QVERIFY(fx->screen.checked(Chb::chbnacional) && fx->screen.checked(Chb::chbregular) &&
                fx->screen.checked(Chb::chbrefeicao));
    }

    void serviceFlagsFollowTheirBoxes()
    {
        for (Chb b : {Chb::chbrefeicao, Chb::chbmiscelanea, Chb::chbhanding, Chb::chbManuseio})
            fx->screen.click(b);
        QCOMPARE((QList<int>{fx->screen.tag(Chb::chbrefeicao), fx->screen.tag(Chb::chbmiscelanea),
                             fx->screen.tag(Chb::chbhanding), fx->screen.tag(Chb::chbManuseio)}),
                 (QList<int>{0, 0, 0, 0}));
        fx->screen.click(Chb::chbhanding);
        QCOMPARE((QList<int>{fx->screen.tag(Chb::chbrefeicao), fx->screen.tag(Chb::chbmiscelanea),
                             fx->screen.tag(Chb::chbhanding), fx->screen.tag(Chb::chbManuseio)}),
                 (QList<int>{0, 0, 3, 0}));
        QCOMPARE(fx->plano.criteria.ValidaCriterios().stPerfil, u"%"_s);
        fx->screen.click(Chb::chbManuseio);
        fx->screen.click(Chb::chbManuseio);
        fx->screen.click(Chb::chbManuseio);
        QCOMPARE(fx->screen.tag(Chb::chbManuseio), 5);
    }
};

QTEST_GUILESS_MAIN(TestSelectionCriteria)
#include "tst_selectioncriteria.moc"
