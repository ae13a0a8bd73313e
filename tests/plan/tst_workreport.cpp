#include "PlanFixture.h"

#include "host/Consiste.h"
#include "host/MessageService.h"
#include "host/Zelkor.h"
#include "plan/PlanLogic.h"

#include <QLocale>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// The work key and the run-time layout of the work report dataset.
class TestWorkReport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlanFixture> fx;

    QStringList columns() const
    {
        QStringList out;
        for (const FieldDef& def : fx->plano.cdsTrabRelatorio.fieldDefs())
            out << def.name;
        return out;
    }
    void classes(const QStringList& codes)
    {
        QList<Packets::ClassRow> rows;
        for (const QString& code : codes)
            rows.append({u"1"_s, code, u"SG"_s + code});
        fx->server.reply(u"GetCountClasse"_s, ScriptedServer::okPacket(Packets::classes(rows)));
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<PlanFixture>();
        fx->useBrazilianLocale();
        fx->plano.report.setToday([] { return QDate(2024, 3, 5); });
    }
    void cleanup() { fx.reset(); }

    void connectionSettings()
    {
        QCOMPARE(fx->plano.netPlanoAbast.ServerName, u"Kiv33000.rdmPlanoAbast"_s);
        QVERIFY(!fx->plano.netPlanoAbast.ThrowException);
        Zelkor::environment().web.port = 8211;
        Zelkor::environment().web.url = QString(); // the embedded server: the scripted one here
        fx->plano.netPlanoAbast.Open();
        QCOMPARE(fx->plano.netPlanoAbast.Port, 8211);
        QCOMPARE(fx->plano.netPlanoAbast.Host, QString());
        QVERIFY(fx->plano.netPlanoAbast.Connected());
        Zelkor::environment().web.port = 0;
    }

    void workKey_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");

        QTest::newRow("slash, number")
            << QLocale(QLocale::Portuguese, QLocale::Brazil) << QVariant(17)
            << u"RELPLANOVOORPSR_05/03/2024"_s << u"17"_s;
        // Clients whose locales write dates differently share the day's counter.
        QTest::newRow("dot locale, text")
            << QLocale(QLocale::German, QLocale::Germany) << QVariant(u"A9"_s)
            << u"RELPLANOVOORPSR_05/03/2024"_s << u"A9"_s;
        QTest::newRow("dash locale") << QLocale(QLocale::Dutch, QLocale::Netherlands) << QVariant(3)
                                     << u"RELPLANOVOORPSR_05/03/2024"_s << u"3"_s;
    }
    void workKey()
    {
        QFETCH(QLocale, locale);
        QFETCH(QVariant, reply);
        QFETCH(QString, key);
        QFETCH(QString, code);

        QLocale::setDefault(locale);
        fx->server.on(u"PrxCodigo"_s, [reply](ScriptedServer::Call& call) {
            call.args[0] = u"rewritten"_s; // not used
            return reply;
        });
        fx->plano.report.fetchWorkKey();
        QCOMPARE(fx->plano.report.dtTrab, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        QCOMPARE(fx->plano.report.stCodTrab, code);
        const QList<ScriptedServer::Call> calls = fx->server.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].method, u"PrxCodigo"_s);
        QCOMPARE(calls[0].args, QVariantList{key});
        QCOMPARE(calls[0].byRef, QList<int>{1});
    }

    void workCodeThatIsNoText()
    {
        fx->server.reply(u"PrxCodigo"_s, ScriptedServer::ok()); // an array, not a code
        QVERIFY_THROWS_EXCEPTION(HostError, fx->plano.report.fetchWorkKey());
        QCOMPARE(fx->plano.report.stCodTrab, QString());
    }

    void layout_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("count");
        QTest::newRow("three classes") << QStringList{u"0001"_s, u"0002"_s, u"0000"_s} << 32;
        QTest::newRow("no classes") << QStringList{} << 17;
    }
    void layout()
    {
        QFETCH(QStringList, codes);
        QFETCH(int, count);

        classes(codes);
        fx->plano.report.layOut();
        const QStringList fixed{u"DTREF"_s,     u"NRSEQSERV"_s, u"INDPERIODO"_s, u"CDPERIODO"_s,
                                u"DSPERIODO"_s, u"CDCIA"_s,     u"SGCIA"_s,      u"DTPREV"_s,
                                u"NMCIA"_s,     u"NRVOO"_s,     u"HRPOUSOVOO"_s, u"HRDECOLVOO"_s,
                                u"SGEQUIP"_s,   u"QTTOTPAX"_s,  u"SGTRECHO"_s,   u"CDTRECHO"_s,
                                u"CDFILIAL"_s};
        QStringList expected;
        for (const QString& c : codes)
            expected << u"SGCLASERV"_s + c << u"CDSERV"_s + c << u"DSSERV"_s + c
                     << u"QTPAXSERV"_s + c << u"IDCICLO"_s + c;
        expected << fixed;
        QCOMPARE(columns(), expected);
        QCOMPARE(columns().size(), count);
        QVERIFY(fx->plano.cdsTrabRelatorio.isActive());
        QCOMPARE(fx->plano.cdsTrabRelatorio.recordCount(), 0);
        QVERIFY(fx->plano.cdsCountClasse.eof()); // left on its end

        const QList<ScriptedServer::Call> calls = fx->server.calls(u"GetCountClasse"_s);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].args, QVariantList{u"Trip."_s});
        QVERIFY(calls[0].byRef.isEmpty());
    }

    void columnTypes()
    {
        classes({u"0001"_s});
        fx->plano.report.layOut();
        ClientDataset& rel = fx->plano.cdsTrabRelatorio;
        const auto def = [&](const QString& name) {
            return rel.fieldDefs().at(rel.fieldIndex(name));
        };
        QCOMPARE(def(u"SGCLASERV0001"_s), (FieldDef{u"SGCLASERV0001"_s, FieldType::String, 20}));
        QCOMPARE(def(u"IDCICLO0001"_s), (FieldDef{u"IDCICLO0001"_s, FieldType::String, 0}));
        QCOMPARE(def(u"DTREF"_s).type, FieldType::Date);
        QCOMPARE(def(u"DTPREV"_s).type, FieldType::Date);
        QCOMPARE(def(u"NRSEQSERV"_s).type, FieldType::Integer);
        QCOMPARE(def(u"QTTOTPAX"_s).type, FieldType::Float);
        QCOMPARE(def(u"CDFILIAL"_s), (FieldDef{u"CDFILIAL"_s, FieldType::String, 20}));
        QCOMPARE(rel.fieldIndex(u"cdserv0001"_s), 1);

        // Widths hold on writing: NMCIA keeps 20 characters, a service column any length.
        rel.insert();
        rel.setValue(u"NMCIA"_s, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s);
        rel.setValue(u"CDSERV0001"_s, QString(300, QLatin1Char('x')));
        rel.post();
        QCOMPARE(rel.asString(u"NMCIA"_s), u"ABCDEFGHIJKLMNOPQRST"_s);
        QCOMPARE(rel.asString(u"CDSERV0001"_s).size(), 300);
    }

    void failedLayouts()
    {
        // Rejected class list: no columns, the work stays to do.
        fx->server.reply(u"GetCountClasse"_s, ScriptedServer::refused(u"Servidor indisponível."_s));
        QVERIFY_THROWS_EXCEPTION(ReportedError, fx->plano.report.layOut());
        QCOMPARE(fx->plano.cdsTrabRelatorio.fieldCount(), 0);
        QCOMPARE(fx->messages->errors(), QStringList{u"Servidor indisponível."_s});

        // Two codes equal but for case: duplicate column, nothing created.
        classes({u"000a"_s, u"000A"_s});
        QVERIFY_THROWS_EXCEPTION(HostError, fx->plano.report.layOut());
        QVERIFY(!fx->plano.cdsTrabRelatorio.isActive());
        QCOMPARE(fx->plano.cdsTrabRelatorio.fieldCount(), 0);

        // The next attempt starts from a table without columns.
        classes({u"0001"_s});
        fx->plano.report.layOut();
        QCOMPARE(fx->plano.cdsTrabRelatorio.fieldCount(), 22);
    }

    void classDisplayText()
    {
        fx->server.reply(u"GetCountClasse"_s, ScriptedServer::okPacket(Packets::classes({
                                                  {u"1"_s, u"0001"_s, u"Trip"_s},
                                                  {u"2"_s, u"0002"_s, u"Executiva"_s},
                                              })));
        fx->plano.report.layOut();
        ClientDataset& cls = fx->plano.cdsCountClasse;
        const int sg = cls.fieldIndex(u"SGCLASSE"_s);
        QCOMPARE(cls.displayTextAt(0, sg), u"Trip."_s);
        QCOMPARE(cls.displayTextAt(1, sg), u"Executiva"_s);
        QCOMPARE(cls.valueAt(0, sg).toString(), u"Trip"_s); // the stored value stays
    }
};

QTEST_GUILESS_MAIN(TestWorkReport)
#include "tst_workreport.moc"
