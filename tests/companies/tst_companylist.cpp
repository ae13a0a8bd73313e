#include "FakeScreen.h"
#include "ScriptedServer.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "plan/PlanoAbast.h"

#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// The company pick list driven through a fake screen against a scripted server.
class tst_CompanyList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedServer> server;
    std::unique_ptr<FakeScreen> screen;
    std::unique_ptr<PlanoAbast> plano;
    std::shared_ptr<RecordingMessageService> messages;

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
        ClientDataset& cds = plano->cdsCompanhia;
        for (int row = 0; row < cds.recordCount(); ++row)
            out << cds.valueAt(row, cds.fieldIndex(u"DSCIA"_s)).toString() + u"="_s +
                       cds.valueAt(row, cds.fieldIndex(u"IDCHECK"_s)).toString();
        return out.join(QLatin1Char(' '));
    }
    void goTo(const QString& dsCia)
    {
        ClientDataset& cds = plano->cdsCompanhia;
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
        server->on(u"GetCompanhia"_s, [](ScriptedServer::Call& call) {
            DataPacket p = fourCompanies();
            for (QVariantList& row : p.rows)
                row[0] = row[1].toString() == u"1"_s ? call.args[0] : call.args[1];
            return ScriptedServer::okPacket(p);
        });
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
        boTodos = false;
        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(fourCompanies()));
    }
    void cleanup()
    {
        plano.reset();
        screen.reset();
        server.reset();
        MessageService::install(nullptr);
    }

    void layoutAndLoads()
    {
        ClientDataset& cds = plano->cdsCompanhia;
        QCOMPARE(cds.filter(), u"IDCHECK = 'S'"_s);
        QVERIFY(!cds.filtered());
        QCOMPARE(cds.indexFieldNames(), QStringList{u"DSCIA"_s});

        screen->cdFilial = QString();
        plano->AtualizaCia();
        screen->cdFilial = u"GRU1"_s;
        plano->CarregaCiaFilial();

        const QList<ScriptedServer::Call> calls = server->calls(u"GetCompanhia"_s);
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
        plano->CarregaCiaFilial();
        server->reply(u"GetCompanhia"_s, ScriptedServer::refused(u"Filial sem companhias."_s));
        QVERIFY_THROWS_EXCEPTION(ReportedError, plano->CarregaCiaFilial());
        QCOMPARE(messages->errors(), QStringList{u"Filial sem companhias."_s});
        QCOMPARE(plano->cdsCompanhia.recordCount(), 4);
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

        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(fourCompanies(flag)));
        plano->CarregaCiaFilial();
        screen->boxes[Chb::chbnacional].checked = nacional;
        screen->boxes[Chb::chbinternacional].checked = internacional;
        goTo(company);
        plano->dbgCompanhiaCellClick(field);
        QCOMPARE(plano->cdsCompanhia.asString(u"DSCIA"_s), company);
        QCOMPARE(plano->cdsCompanhia.asString(u"IDCHECK"_s), expected);
        QCOMPARE(plano->cdsCompanhia.recordCount(), 4);
    }

    void closedOrEmptyListChangesNothing()
    {
        plano->dbgCompanhiaCellClick(u"IDCHECK"_s); // never loaded
        plano->dbgCompanhiaKeyDown(Qt::Key_Space, Qt::NoModifier);
        screen->click(Chb::chbnacional);
        QVERIFY(!plano->cdsCompanhia.isActive());
        QVERIFY(server->calls().isEmpty());

        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(Packets::companies({})));
        plano->CarregaCiaFilial();
        plano->dbgCompanhiaCellClick(u"IDCHECK"_s);
        plano->dbgCompanhiaKeyDown(Qt::Key_Space, Qt::NoModifier);
        QCOMPARE(plano->cdsCompanhia.recordCount(), 0);
    }

    void selectAllAlternates()
    {
        echoPickFlags();
        plano->CarregaCiaFilial();
        server->clearCalls();

        plano->dbgCompanhiaTitleClick(u"IDCHECK"_s);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=S GOL=S IBERIA=S"_s);
        QVERIFY(boTodos);
        plano->dbgCompanhiaTitleClick(u"IDCHECK"_s);
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        QVERIFY(!boTodos);
        plano->dbgCompanhiaTitleClick(u"IDCHECK"_s);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=S GOL=S IBERIA=S"_s);

        const QList<ScriptedServer::Call> calls = server->calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls[0].args, (QVariantList{u"S"_s, u"S"_s, u"0001"_s}));
        QCOMPARE(calls[0].byRef, (QList<int>{1, 2}));
        QCOMPARE(calls[1].args, (QVariantList{u"N"_s, u"N"_s, u"0001"_s}));
        QCOMPARE(screen->log.count(u"cursor busy"_s), 3);
        QVERIFY(!screen->busyCursor);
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

        plano->CarregaCiaFilial();
        server->clearCalls();
        screen->boxes[Chb::chbnacional].checked = nacional;
        screen->boxes[Chb::chbinternacional].checked = internacional;
        boTodos = todos;
        plano->dbgCompanhiaTitleClick(field);

        if (expectedArgs.isEmpty()) {
            QVERIFY(server->calls().isEmpty());
            QCOMPARE(boTodos, todos);
            QVERIFY(plano->cdsCompanhia.isActive());
        } else {
            QCOMPARE(server->calls().size(), 1);
            QCOMPARE(server->calls()[0].args, expectedArgs);
            QCOMPARE(boTodos, !todos);
        }
        QCOMPARE(screen->log.mid(screen->log.size() - 2),
                 (QStringList{u"cursor busy"_s, u"cursor normal"_s}));
    }

    void failedSelectAllLeavesListClosed()
    {
        plano->CarregaCiaFilial();
        server->reply(u"GetCompanhia"_s, ScriptedServer::refused(u"Sem conexão."_s));
        QVERIFY_THROWS_EXCEPTION(ReportedError, plano->dbgCompanhiaTitleClick(u"IDCHECK"_s));
        QVERIFY(!plano->cdsCompanhia.isActive());
        QVERIFY(!boTodos);
        QVERIFY(!screen->busyCursor);
    }

    void branchChangeKeepsDirection()
    {
        echoPickFlags();
        plano->CarregaCiaFilial();
        plano->dbgCompanhiaTitleClick(u"IDCHECK"_s); // picks all, boTodos true
        plano->FechaCia();
        QVERIFY(!plano->cdsCompanhia.isActive());
        plano->CarregaCiaFilial();
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        plano->dbgCompanhiaTitleClick(u"IDCHECK"_s); // sends "N": nothing visible changes
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        plano->dbgCompanhiaTitleClick(u"IDCHECK"_s);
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
        plano->CarregaCiaFilial();
        screen->boxes[Chb::chbnacional].checked = nacional; // no sweep: nothing is picked yet
        screen->selectedField = selected;
        goTo(company);
        plano->dbgCompanhiaKeyDown(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(flags(), expected);
    }

    void sweepUnpicksOneType()
    {
        server->reply(u"GetCompanhia"_s, ScriptedServer::okPacket(fourCompanies(u"S"_s)));
        plano->CarregaCiaFilial();
        screen->log.clear();

        screen->click(Chb::chbnacional);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=N GOL=N IBERIA=S"_s);
        QCOMPARE(screen->log, (QStringList{u"detach"_s, u"attach"_s, u"refresh"_s}));
        QVERIFY(!plano->cdsCompanhia.filtered());
        QCOMPARE(plano->cdsCompanhia.recordCount(), 4);

        // Checking it again restores nothing.
        screen->log.clear();
        screen->click(Chb::chbnacional);
        QCOMPARE(flags(), u"AIR FRANCE=S AZUL=N GOL=N IBERIA=S"_s);
        QCOMPARE(screen->log, QStringList{u"refresh"_s});

        screen->click(Chb::chbinternacional);
        QCOMPARE(flags(), u"AIR FRANCE=N AZUL=N GOL=N IBERIA=N"_s);
        QVERIFY(server->calls().size() == 1);
    }
};

QTEST_GUILESS_MAIN(tst_CompanyList)
#include "tst_companylist.moc"
