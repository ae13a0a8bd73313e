#include "plan/ProductionSummarySource.h"

#include "dataset/ClientDataset.h"
#include "plan/ProductionSummary.h"

std::unique_ptr<ClientDataset> ProductionSummarySource::dataset(const ClientDataset& plan)
{
    return ProductionSummary(plan).dataset();
}
