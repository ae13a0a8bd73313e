#include "PlanFixture.h"

#include "base/DayCount.h"
#include "host/Consiste.h"
#include "host/MessageService.h"
#include "plan/PlanLogic.h"

#include <QLocale>
#include <QTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// GravaRel: the server calls of one leg and day, and the fold of its plan rows.
class TestLegRowWriter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlanFixture> fx;

    static Packets::PlanRow service(const QString& cd, double qt,
                                    const QString& cdClasse = u"0001"_s)
    {
        Packets::PlanRow r;
        r.cdCiaRelp = u"G3"_s;
        r.nrVooRel = u"1234"_s;
        r.cdTrechoRel = u"T1"_s;
        r.cdServico = cd;
        r.dsServico = u"Serviço "_s + cd;
        r.cdClasseRel = cdClasse;
        r.qtAtuaProRel = qt;
        r.idCiclo = u"I"_s;
        r.sgCia = u"GLO"_s;
        r.nmCia = u"GOL LINHAS AEREAS"_s;
        r.hrDecolVoo = u"0810"_s;
        r.hrPousoVoo = u"0955"_s;
        r.sgEquip = u"B738"_s;
        r.sgBase = u"GRU"_s;
        r.qtTotPax = 150;
        return r;
    }
    void planRows(const QList<Packets::PlanRow>& rows)
    {
        fx->server.reply(u"GetRelPlanoVoo"_s, ScriptedServer::okPacket(Packets::planRows(rows)));
    }
    void leg(const QString& cdCia, const QString& nrVoo, const QString& cdTrecho)
    {
        fx->plano.cdsVooTrecho.setData(
            packetToVariant(Packets::legs({{cdCia, u"GLO"_s, nrVoo, cdTrecho, u"1010100"_s}})));
    }
    ClientDataset& rel() { return fx->plano.cdsTrabRelatorio; }
    QString cell(int row, const QString& column)
    {
        return rel().valueAt(row, rel().fieldIndex(column)).toString();
    }

private Q_SLOTS:
    void init()
    {
        fx = std::make_unique<PlanFixture>();
        fx->useBrazilianLocale();
        fx->screen.cdFilial = u"GRU1"_s;
        fx->layOut({
            {u"1"_s, u"0001"_s, u"Y"_s},
            {u"2"_s, u"0002"_s, u"C"_s},
            {u"4"_s, u"0000"_s, u"Trip"_s},
        });
        fx->plano.report.dtTrab = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        fx->plano.report.stCodTrab = u"77"_s;
        leg(u"G3"_s, u"1234"_s, u"T1"_s);
        fx->server.clearCalls();
    }
    void cleanup() { fx.reset(); }

    void rowDate_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("expected");
        // Reference date: Wednesday 6 March 2024
        QTest::newRow("daily") << u"1"_s << QDate(2024, 3, 6);
        QTest::newRow("sunday") << u"2"_s << QDate(2024, 3, 10);
        QTest::newRow("monday") << u"3"_s << QDate(2024, 3, 11);
        QTest::newRow("tuesday") << u"4"_s << QDate(2024, 3, 12);
        QTest::newRow("wednesday itself") << u"5"_s << QDate(2024, 3, 6);
        QTest::newRow("thursday") << u"6"_s << QDate(2024, 3, 7);
        QTest::newRow("friday") << u"7"_s << QDate(2024, 3, 8);
        QTest::newRow("saturday") << u"8"_s << QDate(2024, 3, 9);
    }
    void rowDate()
    {
        QFETCH(QString, code);
        QFETCH(QDate, expected);
        planRows({service(u"A1"_s, 1)});
        fx->plano.run.rows.GravaRel(u"Dia"_s, code);

        const ScriptedServer::Call seta = fx->server.calls(u"SetaSTP"_s).value(0);
        QCOMPARE(seta.args.value(5).toDouble(), DayCount::fromDate(expected));
        QCOMPARE(rel().asDate(u"DTPREV"_s), expected);
        QCOMPARE(rel().asDate(u"DTREF"_s), QDate(2024, 3, 6));
    }

    void serverCalls()
    {
        fx->screen.boxes[Chb::chbrefeicao].tag = 0; // only handling and manuseio
        fx->screen.boxes[Chb::chbmiscelanea].tag = 0;
        planRows({service(u"A1"_s, 1), service(u"B2"_s, 2)});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);

        QCOMPARE(fx->server.methods(),
                 (QStringList{u"SetaSTP"_s, u"GetRelPlanoVoo"_s, u"GetCountClasse"_s,
                              u"GetCountClasse"_s, u"DelReg"_s}));
        const QVariant dtTrab = fx->plano.report.dtTrab;
        const QList<ScriptedServer::Call>& c = fx->server.calls();
        QCOMPARE(c[0].args, (QVariantList{u"GRU1"_s, dtTrab, u"G3"_s, u"1234"_s, u"T1"_s,
                                          DayCount::fromDate(QDate(2024, 3, 6)), u"77"_s}));
        QCOMPARE(c[0].byRef, (QList<int>{2, 6, 7}));
        QCOMPARE(c[0].args[5].typeId(), QMetaType::Double);
        QCOMPARE(c[1].args,
                 (QVariantList{dtTrab, u"77"_s, u"0"_s, u"3"_s, u"0"_s, u"5"_s, u"GRU1"_s}));
        QCOMPARE(c[1].byRef, (QList<int>{1, 2}));
        QCOMPARE(c[2].args, QVariantList{u"Trip."_s});
        QCOMPARE(c[4].args, (QVariantList{dtTrab, u"77"_s, u"GRU1"_s}));
        QCOMPARE(c[4].byRef, (QList<int>{1, 2}));
    }

    void foldsServicesByClass()
    {
        Packets::PlanRow a = service(u"A1"_s, 120);
        Packets::PlanRow b = service(u"B2"_s, 12.5);
        b.idCiclo = u"V"_s;
        b.qtTotPax = 162;
        b.nmCia = u"GOL TRANSPORTES AEREOS S.A."_s; // 27 characters
        b.nrVooRel = u"1234"_s;
        Packets::PlanRow kind4 = service(u"K4"_s, 3, u"0003"_s);
        kind4.idClasse = u"4"_s;
        Packets::PlanRow longDesc = service(u"L9"_s, 7.25, u"0002"_s);
        longDesc.dsServico = u"1234567890123456789012345678901234567890"_s;
        planRows({a, b, kind4, longDesc});
        fx->plano.run.rows.GravaRel(u"Segunda-Feira"_s, u"3"_s);

        QCOMPARE(rel().recordCount(), 1);
        QCOMPARE(cell(0, u"CDSERV0001"_s), u"A1\r\nB2"_s);
        QCOMPARE(cell(0, u"QTPAXSERV0001"_s), u"120\r\n12,5"_s);
        QCOMPARE(cell(0, u"IDCICLO0001"_s), u"I\r\nV"_s);
        QCOMPARE(cell(0, u"DSSERV0001"_s), u"Serviço A1\r\nServiço B2"_s);
        QCOMPARE(cell(0, u"CDSERV0000"_s), u"K4"_s);
        QCOMPARE(cell(0, u"QTPAXSERV0002"_s), u"7,25"_s);
        QCOMPARE(cell(0, u"DSSERV0002"_s), u"1234567890123456789012345"_s);
        QCOMPARE(cell(0, u"SGCLASERV0001"_s), u"Y"_s);
        QCOMPARE(cell(0, u"SGCLASERV0000"_s), u"Trip"_s); // stored value, not its display text
        // Fixed columns carry the last plan row's values.
        QCOMPARE(rel().valueAt(0, rel().fieldIndex(u"QTTOTPAX"_s)).toDouble(), 150.0);
        QCOMPARE(cell(0, u"INDPERIODO"_s), u"3"_s);
        QCOMPARE(cell(0, u"DSPERIODO"_s), u"Segunda-Feira"_s);
        QCOMPARE(cell(0, u"CDPERIODO"_s), u"1010100"_s);
        QCOMPARE(cell(0, u"SGTRECHO"_s), u"GRU"_s);
        QCOMPARE(cell(0, u"CDFILIAL"_s), u"GRU1"_s);
        QCOMPARE(cell(0, u"HRDECOLVOO"_s), u"0810"_s);
        QVERIFY(rel().valueAt(0, rel().fieldIndex(u"NRSEQSERV"_s)).isNull());
        QVERIFY(rel().valueAt(0, rel().fieldIndex(u"CDSERV0002"_s)).isValid());
        QCOMPARE(fx->server.calls(u"GetCountClasse"_s).size(), 4);
        QCOMPARE(fx->screen.label, u"GLO1234 - L9"_s);
    }

    void fixedColumnsOfTheLastRow()
    {
        Packets::PlanRow a = service(u"A1"_s, 1);
        Packets::PlanRow b = service(u"B2"_s, 2);
        b.nmCia = u"GOL TRANSPORTES AEREOS S.A."_s;
        b.qtTotPax = 162;
        planRows({a, b});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
        QCOMPARE(cell(0, u"NMCIA"_s), u"GOL TRANSPORTES AERE"_s);
        QCOMPARE(cell(0, u"NMCIA"_s).size(), 20);
        QCOMPARE(rel().valueAt(0, rel().fieldIndex(u"QTTOTPAX"_s)).toDouble(), 162.0);
    }

    void quantityText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        QTest::newRow("zero") << br << 0.0 << u"0"_s;
        QTest::newRow("whole") << br << 3.0 << u"3"_s;
        QTest::newRow("fraction") << br << 7.25 << u"7,25"_s;
        QTest::newRow("negative") << br << -12.5 << u"-12,5"_s;
        QTest::newRow("no thousands separator") << br << 1234567.0 << u"1234567"_s;
        QTest::newRow("fifteen digits") << br << 0.1 + 0.2 << u"0,3"_s;
        QTest::newRow("point locale") << QLocale::c() << 12.5 << u"12.5"_s;
        // Fixed down to 0.00001; an exponent below it, or past 15 digits before the point.
        const struct
        {
            const char* name;
            double value;
            const char16_t* text;
        } general[] = {
            {"0.00005", 0.00005, u"0,00005"},
            {"0.00001", 0.00001, u"0,00001"},
            {"negative 0.00005", -0.00005, u"-0,00005"},
            {"15 digits from 0.00001", 0.0000123456789012345, u"0,0000123456789012345"},
            {"0.0001", 0.0001, u"0,0001"},
            {"below 0.00001", 0.0000015, u"1,5e-06"},
            {"15 digits before the point", 999999999999999.0, u"999999999999999"},
            {"16 digits before the point", 1e15, u"1e+15"},
        };
        for (const auto& c : general) {
            const QString comma = QString::fromUtf16(c.text);
            QTest::addRow("%s, comma", c.name) << br << c.value << comma;
            QTest::addRow("%s, point", c.name)
                << QLocale::c() << c.value << QString(comma).replace(u',', u'.');
        }
    }
    void quantityText()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, value);
        QFETCH(QString, text);
        QLocale::setDefault(locale);
        QCOMPARE(LegRowWriter::quantityText(value), text);
    }

    void keyIgnoresCaseAndNewRowsGoBefore()
    {
        planRows({service(u"A1"_s, 1)});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s); // R1
        leg(u"AD"_s, u"4000"_s, u"T2"_s);
        Packets::PlanRow other = service(u"Z9"_s, 1);
        other.cdCiaRelp = u"AD"_s;
        other.nrVooRel = u"4000"_s;
        other.cdTrechoRel = u"T2"_s;
        planRows({other});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s); // R2, before R1
        QCOMPARE(rel().recordCount(), 2);
        QCOMPARE(cell(0, u"CDCIA"_s), u"AD"_s);
        QCOMPARE(cell(1, u"CDCIA"_s), u"G3"_s);

        // Same key but for case: gathered into R1, which becomes the row saved last.
        Packets::PlanRow lower = service(u"B2"_s, 2);
        lower.cdCiaRelp = u"g3"_s;
        lower.cdTrechoRel = u"t1"_s;
        leg(u"G3"_s, u"1234"_s, u"T1"_s);
        planRows({lower});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
        QCOMPARE(rel().recordCount(), 2);
        QCOMPARE(cell(1, u"CDSERV0001"_s), u"A1\r\nB2"_s);

        // A new row now lands right before R1, after R2.
        Packets::PlanRow third = other;
        third.cdCiaRelp = u"LA"_s;
        leg(u"LA"_s, u"4000"_s, u"T2"_s);
        planRows({third});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
        QCOMPARE(rel().recordCount(), 3);
        QCOMPARE((QStringList{cell(0, u"CDCIA"_s), cell(1, u"CDCIA"_s), cell(2, u"CDCIA"_s)}),
                 (QStringList{u"AD"_s, u"LA"_s, u"g3"_s}));
    }

    void classListReloadedForEveryPlanRow()
    {
        // The list changes between the plan rows: the headings follow the list as reloaded.
        const QVariant first =
            ScriptedServer::okPacket(Packets::classes({{u"1"_s, u"0001"_s, u"Y"_s},
                                                       {u"2"_s, u"0002"_s, u"C"_s},
                                                       {u"4"_s, u"0000"_s, u"Trip."_s}}));
        const QVariant renamed =
            ScriptedServer::okPacket(Packets::classes({{u"1"_s, u"0001"_s, u"ECO"_s},
                                                       {u"2"_s, u"0002"_s, u"EXE"_s},
                                                       {u"4"_s, u"0000"_s, u"Trip."_s}}));
        fx->server.replies(u"GetCountClasse"_s, {first, renamed, first, renamed});
        planRows({service(u"A1"_s, 1), service(u"B2"_s, 2)});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
        QCOMPARE(cell(0, u"SGCLASERV0001"_s), u"ECO"_s);
        QCOMPARE(cell(0, u"SGCLASERV0002"_s), u"EXE"_s);
        QCOMPARE(fx->plano.cdsCountClasse.valueAt(0, 2).toString(), u"ECO"_s);
        QVERIFY(fx->plano.cdsCountClasse.eof());

        // A class that joined the list after the layout has no heading column.
        fx->server.reply(u"GetCountClasse"_s,
                         ScriptedServer::okPacket(Packets::classes(
                             {{u"1"_s, u"0001"_s, u"Y"_s}, {u"3"_s, u"0009"_s, u"P"_s}})));
        try {
            fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
            QFAIL("no failure");
        } catch (const HostError& e) {
            QVERIFY2(e.message().contains(u"SGCLASERV0009"_s), qPrintable(e.message()));
        }
        QCOMPARE(fx->server.methods().last(), u"DelReg"_s);
    }

    void keysWithinOneCall()
    {
        // Same key but for case, then another key, then the first again.
        Packets::PlanRow a = service(u"A1"_s, 1);
        Packets::PlanRow b = service(u"B2"_s, 2);
        b.cdCiaRelp = u"g3"_s;
        Packets::PlanRow other = service(u"Z9"_s, 3);
        other.nrVooRel = u"9999"_s;
        Packets::PlanRow c = service(u"C3"_s, 4);
        planRows({a, b, other, c});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
        QCOMPARE(rel().recordCount(), 2);
        QCOMPARE(cell(0, u"NRVOO"_s), u"9999"_s); // placed before the row saved last
        QCOMPARE(cell(1, u"CDSERV0001"_s), u"A1\r\nB2\r\nC3"_s);
        QCOMPARE(cell(1, u"CDCIA"_s), u"G3"_s);
    }

    void noPlanRows()
    {
        planRows({});
        fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
        QCOMPARE(fx->server.methods(),
                 (QStringList{u"SetaSTP"_s, u"GetRelPlanoVoo"_s, u"DelReg"_s}));
        QCOMPARE(rel().recordCount(), 0);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("failing"); // the method whose reply is refused
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<int>("rows");
        QTest::newRow("SetaSTP") << u"SetaSTP"_s << QStringList{u"SetaSTP"_s, u"DelReg"_s} << 0;
        QTest::newRow("GetRelPlanoVoo")
            << u"GetRelPlanoVoo"_s << QStringList{u"SetaSTP"_s, u"GetRelPlanoVoo"_s, u"DelReg"_s}
            << 0;
        QTest::newRow("GetCountClasse")
            << u"GetCountClasse"_s
            << QStringList{u"SetaSTP"_s, u"GetRelPlanoVoo"_s, u"GetCountClasse"_s, u"DelReg"_s}
            << 0;
        QTest::newRow("DelReg: rows stay")
            << u"DelReg"_s
            << QStringList{u"SetaSTP"_s, u"GetRelPlanoVoo"_s, u"GetCountClasse"_s, u"DelReg"_s}
            << 1;
    }
    void failures()
    {
        QFETCH(QString, failing);
        QFETCH(QStringList, methods);
        QFETCH(int, rows);
        planRows({service(u"A1"_s, 1)});
        fx->server.reply(failing, ScriptedServer::refused(u"Falha em "_s + failing));
        QVERIFY_THROWS_EXCEPTION(ReportedError, fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s));
        QCOMPARE(fx->server.methods(), methods);
        QCOMPARE(rel().recordCount(), rows);
        QCOMPARE(fx->messages->errors(), QStringList{u"Falha em "_s + failing});
        QCOMPARE(rel().state(), ClientDataset::State::Browse);
    }

    void delRegFailureReplacesTheOneUnderWay()
    {
        fx->server.reply(u"GetRelPlanoVoo"_s, ScriptedServer::refused(u"primeira"_s, 1));
        fx->server.on(u"DelReg"_s,
                      [](ScriptedServer::Call&) -> QVariant { throw HostError(u"DelReg caiu"_s); });
        try {
            fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
            QFAIL("no failure");
        } catch (const ReportedError&) {
            QFAIL("the failure under way went on");
        } catch (const HostError& e) {
            QCOMPARE(e.message(), u"DelReg caiu"_s);
        }
    }

    void missingClassColumn()
    {
        planRows({service(u"A1"_s, 1, u"0003"_s)});
        try {
            fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
            QFAIL("no failure");
        } catch (const HostError& e) {
            QVERIFY2(e.message().contains(u"CDSERV0003"_s), qPrintable(e.message()));
        }
        QCOMPARE(fx->server.methods().last(), u"DelReg"_s);
        QCOMPARE(rel().recordCount(), 0); // the open row was dropped
        QCOMPARE(rel().state(), ClientDataset::State::Browse);
    }

    void dbEngineErrorReworded_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("message");
        QTest::newRow("stops at a line feed")
            << QStringList{u"alpha"_s, u"beta"_s, u"gamma\ndelta"_s, u"eps"_s} << u" beta gamma"_s;
        QTest::newRow("entries run out")
            << QStringList{u"alpha"_s, u"beta"_s, u"gamma"_s} << u" beta gamma"_s;
        QTest::newRow("single entry") << QStringList{u"alpha"_s} << QString();
        QTest::newRow("second starts with a line feed")
            << QStringList{u"alpha"_s, u"\nbeta"_s} << u" "_s;
    }
    void dbEngineErrorReworded()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        QList<DBErrorEntry> list;
        for (const QString& e : entries)
            list.append({int(list.size()) + 1, e});
        fx->server.on(u"SetaSTP"_s, [list](ScriptedServer::Call&) -> QVariant {
            throw DBEngineError(u"original"_s, list);
        });
        try {
            fx->plano.run.rows.GravaRel(u"Diário"_s, u"1"_s);
            QFAIL("no failure");
        } catch (const DBEngineError& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.entries().size(), list.size());
        }
        QCOMPARE(fx->server.methods(), (QStringList{u"SetaSTP"_s, u"DelReg"_s}));
        QVERIFY(fx->screen.log.contains(u"repaint"_s));
    }
};

QTEST_GUILESS_MAIN(TestLegRowWriter)
#include "tst_legrowwriter.moc"
