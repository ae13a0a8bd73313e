#include "batch/BatchExitStatus.h"

#include "base/HostError.h"

using namespace Qt::Literals::StringLiterals;

const QList<BatchExitMeaning>& batchExitMeanings()
{
    static const QList<BatchExitMeaning> rows = {
        {BatchExitStatus::Done, u"ação concluída"_s},
        {BatchExitStatus::Failure, u"ação terminada por falha"_s},
        {BatchExitStatus::Usage, u"linha de comando errada"_s},
        {BatchExitStatus::Cancelled, u"execução cancelada"_s},
    };
    return rows;
}

BatchExitStatus exitStatusFor(std::exception_ptr failure)
{
    if (!failure)
        return BatchExitStatus::Done;
    try {
        std::rethrow_exception(failure);
    } catch (const SilentStop&) {
        return BatchExitStatus::Cancelled;
    } catch (...) {
        return BatchExitStatus::Failure;
    }
}
