#pragma once

#include <QString>
#include <memory>

class ClientDataset;

// The report engine's source of the report "Resumo de Produção": the production summary
// (ProductionSummary) of the plan a report is made from.
class ProductionSummarySource
{
public:
    // The source's name ("dados" in a report definition).
    static QString name() { return QStringLiteral("resumoProducao"); }
    // The summary dataset of `plan`.
    static std::unique_ptr<ClientDataset> dataset(const ClientDataset& plan);
};
