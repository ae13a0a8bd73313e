#pragma once

#include <exception>
#include <functional>

// Qt does not let exceptions cross its event loop: every event handler runs through
// `guarded`, which hands a failure to the host's routine for uncaught failures.
// The default routine shows an ordinary failure's message through the message service and
// shows nothing for a silent stop or for a failure already reported.
void handleUncaughtFailure(std::exception_ptr failure);

// What the default routine shows for a failure: the message of an ordinary failure through
// the message service, nothing for a silent stop or a failure already reported.
void showFailureMessage(std::exception_ptr failure);

using UncaughtFailureHandler = std::function<void(std::exception_ptr)>;
UncaughtFailureHandler setUncaughtFailureHandler(UncaughtFailureHandler handler); // null: default

template <typename F> void guarded(F&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        handleUncaughtFailure(std::current_exception());
    }
}
