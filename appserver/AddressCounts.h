#pragma once

#include <chrono>
#include <string>
#include <unordered_map>

// The open connections of each client address, bounded, and when the bound was last said in
// the log for it: a client that opens connections in a loop is refused at once and named
// once a minute, not once a connection. The watcher's alone (not thread-safe).
class AddressCounts
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds warningInterval{60};

    explicit AddressCounts(int maxPerAddress) : m_max(maxPerAddress) {}

    // Counts a new connection of `address`; false, without counting it, at the bound.
    bool admit(const std::string& address);
    void release(const std::string& address);
    // True when `what` about `address` has not been logged for a minute (and notes it now).
    bool shouldWarn(const std::string& address, const char* what, Clock::time_point now);

    int maxPerAddress() const { return m_max; }

private:
    int m_max;
    std::unordered_map<std::string, int> m_open;
    std::unordered_map<std::string, Clock::time_point> m_warned;
};
