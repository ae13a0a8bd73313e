#include "plan/PlanMessages.h"

QStringList planMessageLines()
{
    return {
        QStringLiteral("Arq_Rel_Err|O arquivo contendo a definição do Relatório de código '%s' não "
                       "foi encontrado no diretório '%s'."),
        QStringLiteral("NovoCaption|Título do Relatório"),
        QStringLiteral("NovoPrompt|Informe o título do relatório:"),
        QStringLiteral("Erro|Nenhum ítem foi selecionado."),
        QStringLiteral("Qry_Vaz|Nenhum registro encontrado."),
        QStringLiteral("Ger_PA|Gerando Plano de Abastecimento Global. Aguarde ..."),
        QStringLiteral("Agrup_Serv|Agrupando serviços. Aguarde ..."),
        QStringLiteral("Diário|Diário"),
        QStringLiteral("Domingo|Domingo"),
        QStringLiteral("Segunda-Feira|Segunda-Feira"),
        QStringLiteral("Terça-Feira|Terça-Feira"),
        QStringLiteral("Quarta-Feira|Quarta-Feira"),
        QStringLiteral("Quinta-Feira|Quinta-Feira"),
        QStringLiteral("Sexta-Feira|Sexta-Feira"),
        QStringLiteral("Sábado|Sábado"),
        QStringLiteral("Trip|Trip."),
        QStringLiteral("Cia_Vaz|Companhia deve ser informada."),
        QStringLiteral("PerfVoo_Vaz|Perfil do vôo deve ser informado."),
        QStringLiteral("TipServ_Vaz|Tipo de serviço deve ser informado."),
        QStringLiteral("Period_Vaz|Periodicidade deve ser informada."),
        QStringLiteral("TipCia_Vaz|Tipo de companhia deve ser informado."),
        QStringLiteral("Filial_Inf|Filial deve ser informada."),
        QStringLiteral("Filial_N_Cad|Filial não cadastrada."),
        QStringLiteral("Data_Inf|Data referência deve ser informada."),
    };
}
