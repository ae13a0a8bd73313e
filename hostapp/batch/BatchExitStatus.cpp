#include "batch/BatchExitStatus.h"

#include "base/HostError.h"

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
