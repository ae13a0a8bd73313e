#include "appserver/DemoCatalog.h"

using namespace Qt::Literals::StringLiterals;

namespace DemoCatalog {

const QList<Branch>& branches()
{
    static const QList<Branch> list{
        {u"0001"_s, u"São Paulo - Guarulhos"_s, u"GRU"_s},
        {u"0002"_s, u"Rio de Janeiro - Galeão"_s, u"GIG"_s},
        {u"0003"_s, u"Brasília"_s, u"BSB"_s},
        {u"0004"_s, u"Recife"_s, u"REC"_s},
        {u"0005"_s, u"Porto Alegre"_s, u"POA"_s},
    };
    return list;
}

QList<Airline> airlines()
{
    return {
        {u"0101"_s, u"IPE"_s, u"Ipê Linhas Aéreas"_s, true},
        {u"0102"_s, u"JDA"_s, u"Jandaia Transportes Aéreos"_s, true},
        {u"0103"_s, u"NTV"_s, u"Nortevento Aviação"_s, true},
        {u"0104"_s, u"CRC"_s, u"Carcará Linhas Aéreas"_s, true},
        {u"0105"_s, u"SBX"_s, u"Sabiá Expresso Regional"_s, true},
        {u"0106"_s, u"GRA"_s, u"Guará Aérea do Cerrado"_s, true},
        {u"0201"_s, u"TMS"_s, u"Transmeridiana Skyways"_s, false},
        {u"0202"_s, u"HPL"_s, u"Heron Pacific Lines"_s, false},
        {u"0203"_s, u"AGV"_s, u"Alpenglow Aviation"_s, false},
        {u"0204"_s, u"MTA"_s, u"Mistral Atlântico"_s, false},
        {u"0205"_s, u"KIC"_s, u"Kestrel Intercontinental"_s, false},
        {u"0206"_s, u"SGA"_s, u"Sirocco Global Air"_s, false},
    };
}

const QList<Aircraft>& aircraft()
{
    static const QList<Aircraft> list{
        {u"0001"_s, u"E195"_s, u"Jato regional de 118 lugares"_s},
        {u"0002"_s, u"A320"_s, u"Bimotor de corredor único"_s},
        {u"0003"_s, u"B737-800"_s, u"Bimotor de corredor único"_s},
        {u"0004"_s, u"A330-300"_s, u"Bimotor de dois corredores"_s},
        {u"0005"_s, u"B777-300"_s, u"Bimotor de longo alcance"_s},
    };
    return list;
}

QList<ServiceClass> classes()
{
    return {
        {u"0000"_s, u"4"_s, u"Trip."_s, u"Tripulação"_s},
        {u"0001"_s, u"1"_s, u"Primeira"_s, u"Primeira classe"_s},
        {u"0002"_s, u"2"_s, u"Executiva"_s, u"Classe executiva"_s},
        {u"0003"_s, u"3"_s, u"Econômica"_s, u"Classe econômica"_s},
    };
}

const QList<Cycle>& cycles()
{
    static const QList<Cycle> list{
        {u"0001"_s, u"I"_s, u"Ida"_s},
        {u"0002"_s, u"V"_s, u"Volta"_s},
        {u"0003"_s, u"IV"_s, u"Ida e volta"_s},
    };
    return list;
}

QList<Service> services()
{
    static const char16_t* const meals[] = {
        u"Café da manhã continental",
        u"Almoço executivo com sobremesa e café",
        u"Jantar quente",
        u"Lanche frio",
        u"Refeição vegetariana",
        u"Refeição sem glúten para celíacos",
        u"Salada de folhas",
        u"Pão de queijo",
        u"Sanduíche de peito de peru",
        u"Fruta da estação",
        u"Bolo de fubá",
        u"Refeição infantil com suco de laranja",
        u"Prato quente de massa",
        u"Ceia leve",
        u"Refeição kosher lacrada",
        u"Refeição halal lacrada",
        u"Sopa de legumes",
        u"Queijos e frios selecionados da casa",
        u"Sobremesa",
        u"Café e chá",
        u"Água mineral",
        u"Suco de maracujá",
        u"Refeição hipossódica para dietas restritas",
        u"Biscoito amanteigado",
    };
    static const char16_t* const misc[] = {
        u"Guardanapo de papel",
        u"Kit de talheres descartáveis",
        u"Cobertor",
        u"Travesseiro",
        u"Kit de higiene pessoal para longa distância",
        u"Fone de ouvido",
        u"Jornal do dia",
        u"Revista de bordo",
        u"Gelo em cubos",
        u"Copos plásticos",
        u"Necessaire de cortesia da classe executiva",
        u"Saco de enjoo",
    };
    static const char16_t* const handling[] = {
        u"Carregamento de trolleys", u"Transporte em caminhão-plataforma até a aeronave",
        u"Descarregamento",          u"Remoção de resíduos",
        u"Lavagem de equipamentos",  u"Abastecimento de água potável",
    };
    static const char16_t* const manuseio[] = {
        u"Manuseio de louça",
        u"Montagem de bandejas",
        u"Conferência de lacres dos carrinhos de bordo",
        u"Separação de bebidas",
        u"Preparação de gelo",
        u"Acondicionamento refrigerado de perecíveis",
        u"Etiquetagem",
        u"Inventário de bordo",
    };
    QList<Service> list;
    const auto add = [&list](const char* prefix, const QString& type, const auto& names) {
        int n = 0;
        for (const char16_t* name : names)
            list.append({u"%1%2"_s.arg(QLatin1StringView(prefix)).arg(++n, 3, 10, QLatin1Char('0')),
                         QString::fromUtf16(name), type});
    };
    add("REF", u"1"_s, meals);
    add("MIS", u"2"_s, misc);
    add("HAN", u"3"_s, handling);
    add("MAN", u"5"_s, manuseio);
    return list;
}

} // namespace DemoCatalog
