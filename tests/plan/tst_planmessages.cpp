#include "host/TMessages.h"
#include "plan/PlanMessages.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// The plan screen's message table and the message component's lookup.
class TestPlanMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableInOrder();
    void lookup_data();
    void lookup();
    void firstLineOfAKeyWins();
};

void TestPlanMessages::tableInOrder()
{
    const QStringList expected{
        u"Arq_Rel_Err|O arquivo contendo a definição do Relatório de código '%s' não foi encontrado no diretório '%s'."_s,
        u"NovoCaption|Título do Relatório"_s,
        u"NovoPrompt|Informe o título do relatório:"_s,
        u"Erro|Nenhum ítem foi selecionado."_s,
        u"Qry_Vaz|Nenhum registro encontrado."_s,
        u"Ger_PA|Gerando Plano de Abastecimento Global. Aguarde ..."_s,
        u"Agrup_Serv|Agrupando serviços. Aguarde ..."_s,
        u"Diário|Diário"_s,
        u"Domingo|Domingo"_s,
        u"Segunda-Feira|Segunda-Feira"_s,
        u"Terça-Feira|Terça-Feira"_s,
        u"Quarta-Feira|Quarta-Feira"_s,
        u"Quinta-Feira|Quinta-Feira"_s,
        u"Sexta-Feira|Sexta-Feira"_s,
        u"Sábado|Sábado"_s,
        u"Trip|Trip."_s,
        u"Cia_Vaz|Companhia deve ser informada."_s,
        u"PerfVoo_Vaz|Perfil do vôo deve ser informado."_s,
        u"TipServ_Vaz|Tipo de serviço deve ser informado."_s,
        u"Period_Vaz|Periodicidade deve ser informada."_s,
        u"TipCia_Vaz|Tipo de companhia deve ser informado."_s,
        u"Filial_Inf|Filial deve ser informada."_s,
        u"Filial_N_Cad|Filial não cadastrada."_s,
        u"Data_Inf|Data referência deve ser informada."_s,
    };
    const QStringList lines = planMessageLines();
    QCOMPARE(lines.size(), 24);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
    TMessages msg(lines);
    QCOMPARE(msg.Messages(), lines);
}

void TestPlanMessages::lookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("Trip gives five characters") << u"Trip"_s << u"Trip."_s;
    QTest::newRow("Diário with its accent") << u"Diário"_s << u"Diário"_s;
    QTest::newRow("Diario without the accent gives itself") << u"Diario"_s << u"Diario"_s;
    QTest::newRow("letter case counts") << u"trip"_s << u"trip"_s;
    QTest::newRow("branch not found") << u"Filial_N_Cad"_s << u"Filial não cadastrada."_s;
    QTest::newRow("dots after a blank")
        << u"Ger_PA"_s << u"Gerando Plano de Abastecimento Global. Aguarde ..."_s;
    QTest::newRow("Saturday") << u"Sábado"_s << u"Sábado"_s;
    QTest::newRow("class abbreviation that is no key") << u"EXEC"_s << u"EXEC"_s;
    QTest::newRow("empty key") << QString() << QString();
}

void TestPlanMessages::lookup()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    const TMessages msg(planMessageLines());
    QCOMPARE(msg.Msg(key), text);
}

void TestPlanMessages::firstLineOfAKeyWins()
{
    TMessages msg;
    msg.setMessages({u"A|um"_s, u"sem barra"_s, u"A|dois"_s, u"B|x|y"_s});
    QCOMPARE(msg.Msg(u"A"_s), u"um"_s);
    QCOMPARE(msg.Msg(u"B"_s), u"x|y"_s); // the text may hold bars; the key may not
    QCOMPARE(msg.Msg(u"sem barra"_s), u"sem barra"_s);
    msg.setMessages({u"C|três"_s}); // replaced whole
    QCOMPARE(msg.Msg(u"A"_s), u"A"_s);
    QCOMPARE(msg.Msg(u"C"_s), u"três"_s);
}

QTEST_APPLESS_MAIN(TestPlanMessages)
#include "tst_planmessages.moc"
