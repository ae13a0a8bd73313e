#pragma once

#include "base/HostError.h"

#include <QString>
#include <functional>

// The message of the HostError that `f` ends with; empty when it returns normally.
inline QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const HostError& e) {
        return e.message();
    }
    return QString();
}
