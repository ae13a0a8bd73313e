#include "PlanFixture.h"

#include "host/Consiste.h"
#include "host/MessageService.h"
#include "plan/PlanLogic.h"

#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// The company pick list driven through a fake screen against a scripted server.
class TestCompanyList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlanFixture> fx;

    // Two national, two international companies, delivered out of label order.
    static DataPacket fourCompanies(const QString& flag = u"N"_s)
    {
        return Packets::companies({{flag, u"2"_s, u"IB"_s, u"IBERIA"_s},
                                   {flag, u"1"_s, u"G3"_s, u"GOL"_s},
                                   {flag, u"1"_s, u"AD"_s, u"AZUL"_s},
                                   {flag, u"2"_s, u"AF"_s, u"AIR FRANCE"_s}});
    }
    // The flags in list order (DSCIA ascending), e.g. "AZUL=N AIR FRANCE=S ..."
    QString flags() const
    {
        QStringList out;
        ClientDataset& cds = fx->plano.cdsCompanhia;
        for (int row = 0; row < cds.recordCount(); ++row)
            out << cds.valueAt(row, cds.fieldIndex(u"DSCIA"_s)).toString() + u"="_s +
                       cds.valueAt(row, cds.fieldIndex(u"IDCHECK"_s)).toString();
        return out.join(QLatin1Char(' '));
    }
    void goTo(const QString& dsCia)
    {
        ClientDataset& cds = fx->plano.cdsCompanhia;
        for (int row = 0; row < cds.recordCount(); ++row) {
            if (cds.valueAt(row, cds.fieldIndex(u"DSCIA"_s)).toString() == dsCia) {
                cds.setCurrentRow(row);
                return;
            }
        }
        QFAIL("no such company");
    }
    // The server answers GetCompanhia with the flag it was sent for each type.
    void echoPickFlags()
    {
        fx->server.on(u"GetCompanhia"_s, [](ScriptedServer::Call& call) {
            DataPacket p = fourCompanies();
            for (QVariantList& row : p.rows)
                row[0] = row[1].toString() == u"1"_s ? call.args[0] : call.args[1];
            return ScriptedServer::okPacket(p);
        });
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<PlanFixture>();
        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(fourCompanies()));
    }
    void cleanup() { fx.reset(); }

    void layoutAndLoads()
    {
        ClientDataset& cds = fx->plano.cdsCompanhia;
        QCOMPARE(cds.filter(), u"IDCHECK = 'S'"_s);
        QVERIFY(!cds.filtered());
        QCOMPARE(cds.indexFieldNames(), QStringList{u"DSCIA"_s});

        fx->screen.cdFilial = QString();
        fx->plano.companies.AtualizaCia();
        fx->screen.cdFilial = u"GRU1"_s;
        fx->plano.companies.loadForBranch();

        const QList<ScriptedServer::Call> calls = fx->server.calls(u"GetCompanhia"_s);
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].args, (QVariantList{QString(), QString(), QString()}));
        QVERIFY(calls[0].byRef.isEmpty());
        QCOMPARE(calls[1].args, (QVariantList{u"N"_s, u"N"_s, u"GRU1"_s}));
        QVERIFY(calls[1].byRef.isEmpty());
        QCOMPARE(calls[1].serverName, u"Kiv33000.rdmPlanoAbast"_s);

        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        QCOMPARE(cds.currentRow(), 0);
    }

    void rejectedLoadKeepsTheList()
    {
        fx->plano.companies.loadForBranch();
        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::refused(u"Filial sem companhias."_s));
        QVERIFY_THROWS_EXCEPTION(ReportedError, fx->plano.companies.loadForBranch());
        QCOMPARE(fx->messages->errors(), QStringList{u"Filial sem companhias."_s});
        QCOMPARE(fx->plano.cdsCompanhia.recordCount(), 4);
    }

    void toggle_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("nacional");
        QTest::addColumn<bool>("internacional");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("expected");

        QTest::newRow("national N picks")
            << u"IDCHECK"_s << true << true << u"GOL"_s << u"N"_s << u"S"_s;
        QTest::newRow("national S unpicks")
            << u"IDCHECK"_s << true << false << u"GOL"_s << u"S"_s << u"N"_s;
        QTest::newRow("international picks")
            << u"IDCHECK"_s << false << true << u"IBERIA"_s << u"N"_s << u"S"_s;
        QTest::newRow("field name ignores case")
            << u"idcheck"_s << true << true << u"GOL"_s << u"N"_s << u"S"_s;
        QTest::newRow("label cell") << u"DSCIA"_s << true << true << u"GOL"_s << u"N"_s << u"N"_s;
        QTest::newRow("national box off")
            << u"IDCHECK"_s << false << true << u"GOL"_s << u"N"_s << u"N"_s;
        QTest::newRow("international box off")
            << u"IDCHECK"_s << true << false << u"IBERIA"_s << u"S"_s << u"S"_s;
        QTest::newRow("other flag stays")
            << u"IDCHECK"_s << true << true << u"GOL"_s << u"X"_s << u"X"_s;
        QTest::newRow("empty flag stays")
            << u"IDCHECK"_s << true << true << u"GOL"_s << QString() << QString();
    }
    void toggle()
    {
        QFETCH(QString, field);
        QFETCH(bool, nacional);
        QFETCH(bool, internacional);
        QFETCH(QString, company);
        QFETCH(QString, flag);
        QFETCH(QString, expected);

        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(fourCompanies(flag)));
        fx->plano.companies.loadForBranch();
        fx->screen.boxes[Chb::chbnacional].checked = nacional;
        fx->screen.boxes[Chb::chbinternacional].checked = internacional;
        goTo(company);
        fx->plano.companies.clickCell(field);
        QCOMPARE(fx->plano.cdsCompanhia.asString(u"DSCIA"_s), company);
        QCOMPARE(fx->plano.cdsCompanhia.asString(u"IDCHECK"_s), expected);
        QCOMPARE(fx->plano.cdsCompanhia.recordCount(), 4);
    }

    void closedOrEmptyListChangesNothing()
    {
        fx->plano.companies.clickCell(u"IDCHECK"_s); // never loaded
        fx->plano.companies.pressKey(Qt::Key_Space, Qt::NoModifier);
        fx->screen.click(Chb::chbnacional);
        QVERIFY(!fx->plano.cdsCompanhia.isActive());
        QVERIFY(fx->server.calls().isEmpty());

        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies({})));
        fx->plano.companies.loadForBranch();
        fx->plano.companies.clickCell(u"IDCHECK"_s);
        fx->plano.companies.pressKey(Qt::Key_Space, Qt::NoModifier);
        QCOMPARE(fx->plano.cdsCompanhia.recordCount(), 0);
    }

    void selectAllAlternates()
    {
        echoPickFlags();
        fx->plano.companies.loadForBranch();
        fx->server.clearCalls();

        fx->plano.companies.clickTitle(u"IDCHECK"_s);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=S GOL=S IBERIA=S"_s);
        QVERIFY(boTodos);
        fx->plano.companies.clickTitle(u"IDCHECK"_s);
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        QVERIFY(!boTodos);
        fx->plano.companies.clickTitle(u"IDCHECK"_s);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=S GOL=S IBERIA=S"_s);

        const QList<ScriptedServer::Call> calls = fx->server.calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].args, (QVariantList{u"S"_s, u"S"_s, u"0001"_s}));
        QCOMPARE(calls[0].byRef, (QList<int>{1, 2}));
        QCOMPARE(calls[1].args, (QVariantList{u"N"_s, u"N"_s, u"0001"_s}));
        QCOMPARE(fx->screen.log.count(u"cursor busy"_s), 3);
        QVERIFY(!fx->screen.busyCursor);
    }

    void selectAllValues_data()
    {
        QTest::addColumn<bool>("nacional");
        QTest::addColumn<bool>("internacional");
        QTest::addColumn<bool>("todos");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariantList>("expectedArgs"); // empty: no call

        QTest::newRow("only national, picking")
            << true << false << false << u"IDCHECK"_s << QVariantList{u"S"_s, QString(), u"0001"_s};
        QTest::newRow("only international, unpicking")
            << false << true << true << u"IDCHECK"_s << QVariantList{QString(), u"N"_s, u"0001"_s};
        QTest::newRow("both boxes off")
            << false << false << false << u"IDCHECK"_s << QVariantList{};
        QTest::newRow("label title") << true << true << false << u"DSCIA"_s << QVariantList{};
    }
    void selectAllValues()
    {
        QFETCH(bool, nacional);
        QFETCH(bool, internacional);
        QFETCH(bool, todos);
        QFETCH(QString, field);
        QFETCH(QVariantList, expectedArgs);

        fx->plano.companies.loadForBranch();
        fx->server.clearCalls();
        fx->screen.boxes[Chb::chbnacional].checked = nacional;
        fx->screen.boxes[Chb::chbinternacional].checked = internacional;
        boTodos = todos;
        fx->plano.companies.clickTitle(field);

        if (expectedArgs.isEmpty()) {
            QVERIFY(fx->server.calls().isEmpty());
            QCOMPARE(boTodos, todos);
            QVERIFY(fx->plano.cdsCompanhia.isActive());
        } else {
            QCOMPARE(fx->server.calls().size(), 1);
            QCOMPARE(fx->server.calls()[0].args, expectedArgs);
            QCOMPARE(boTodos, !todos);
        }
        QCOMPARE(fx->screen.log.mid(fx->screen.log.size() - 2),
                 (QStringList{u"cursor busy"_s, u"cursor normal"_s}));
    }

    void failedSelectAllLeavesListClosed()
    {
        fx->plano.companies.loadForBranch();
        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::refused(u"Sem conexão."_s));
        QVERIFY_THROWS_EXCEPTION(ReportedError, fx->plano.companies.clickTitle(u"IDCHECK"_s));
        QVERIFY(!fx->plano.cdsCompanhia.isActive());
        QVERIFY(!boTodos);
        QVERIFY(!fx->screen.busyCursor);
    }

    void branchChangeKeepsDirection()
    {
        echoPickFlags();
        fx->plano.companies.loadForBranch();
        fx->plano.companies.clickTitle(u"IDCHECK"_s); // picks all, boTodos true
        fx->plano.companies.closeList();
        QVERIFY(!fx->plano.cdsCompanhia.isActive());
        fx->plano.companies.loadForBranch();
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        fx->plano.companies.clickTitle(u"IDCHECK"_s); // sends "N": nothing visible changes
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        fx->plano.companies.clickTitle(u"IDCHECK"_s);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=S GOL=S IBERIA=S"_s);
    }

    void keys_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("company");
        QTest::addColumn<bool>("nacional");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("expected"); // flags afterwards
        const QString none = u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s;
        const QString all = u"AIR FRANCE=S AZUL=S GOL=S IBERIA=S"_s;

        QTest::newRow("space toggles")
            << u"IDCHECK"_s << u"GOL"_s << true << int(Qt::Key_Space) << int(Qt::NoModifier)
            << u"AIR FRANCE=N AZUL=N GOL=S IBERIA=N"_s;
        QTest::newRow("shift+space toggles too")
            << u"IDCHECK"_s << u"GOL"_s << true << int(Qt::Key_Space) << int(Qt::ShiftModifier)
            << u"AIR FRANCE=N AZUL=N GOL=S IBERIA=N"_s;
        QTest::newRow("ctrl+space selects all")
            << u"IDCHECK"_s << u"GOL"_s << true << int(Qt::Key_Space) << int(Qt::ControlModifier)
            << all;
        QTest::newRow("label column")
            << u"DSCIA"_s << u"GOL"_s << true << int(Qt::Key_Space) << int(Qt::NoModifier) << none;
        QTest::newRow("other key") << u"IDCHECK"_s << u"GOL"_s << true << int(Qt::Key_Return)
                                   << int(Qt::NoModifier) << none;
        QTest::newRow("inactive row space") << u"IDCHECK"_s << u"GOL"_s << false
                                            << int(Qt::Key_Space) << int(Qt::NoModifier) << none;
        QTest::newRow("inactive row ctrl+space")
            << u"IDCHECK"_s << u"GOL"_s << false << int(Qt::Key_Space) << int(Qt::ControlModifier)
            << none;
    }
    void keys()
    {
        QFETCH(QString, selected);
        QFETCH(QString, company);
        QFETCH(bool, nacional);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, expected);

        echoPickFlags();
        fx->plano.companies.loadForBranch();
        fx->screen.boxes[Chb::chbnacional].checked = nacional; // no sweep: nothing is picked yet
        fx->screen.selectedField = selected;
        goTo(company);
        fx->plano.companies.pressKey(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(flags(), expected);
    }

    void sweepUnpicksOneType()
    {
        fx->server.reply(u"GetCompanhia"_s, ScriptedServer::okPacket(fourCompanies(u"S"_s)));
        fx->plano.companies.loadForBranch();
        fx->screen.log.clear();

        fx->screen.click(Chb::chbnacional);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=N GOL=N IBERIA=S"_s);
        QCOMPARE(fx->screen.log, (QStringList{u"detach"_s, u"attach"_s, u"refresh"_s}));
        QVERIFY(!fx->plano.cdsCompanhia.filtered());
        QCOMPARE(fx->plano.cdsCompanhia.recordCount(), 4);

        // Checking it again restores nothing.
        fx->screen.log.clear();
        fx->screen.click(Chb::chbnacional);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=N GOL=N IBERIA=S"_s);
        QCOMPARE(fx->screen.log, QStringList{u"refresh"_s});

        fx->screen.click(Chb::chbinternacional);
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        QVERIFY(fx->server.calls().size() == 1);
    }
};

QTEST_GUILESS_MAIN(TestCompanyList)
#include "tst_companylist.moc"
