#include "host/UncaughtFailure.h"

#include "host/Consiste.h"
#include "host/MessageService.h"

void showFailureMessage(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SilentStop&) {
    } catch (const ReportedError&) {
    } catch (const HostError& e) {
        MessageService::current().showError(e.message());
    } catch (const std::exception& e) {
        MessageService::current().showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MessageService::current().showError(QStringLiteral("Falha desconhecida."));
    }
}

namespace {

UncaughtFailureHandler& slot()
{
    static UncaughtFailureHandler handler;
    return handler;
}

} // namespace

void handleUncaughtFailure(std::exception_ptr failure)
{
    try {
        if (slot())
            slot()(failure);
        else
            showFailureMessage(failure);
    } catch (...) {
        // A failing handler must not take the event loop down with it.
    }
}

UncaughtFailureHandler setUncaughtFailureHandler(UncaughtFailureHandler handler)
{
    auto previous = slot();
    slot() = std::move(handler);
    return previous;
}
