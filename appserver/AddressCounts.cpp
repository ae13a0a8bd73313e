#include "appserver/AddressCounts.h"

bool AddressCounts::admit(const std::string& address)
{
    int& open = m_open[address];
    if (open >= m_max)
        return false;
    ++open;
    return true;
}

void AddressCounts::release(const std::string& address)
{
    const auto it = m_open.find(address);
    if (it != m_open.end() && --it->second <= 0)
        m_open.erase(it);
}

bool AddressCounts::shouldWarn(const std::string& address, const char* what, Clock::time_point now)
{
    // Forget old warnings now and then, so that a scan of many addresses leaves no trace.
    if (m_warned.size() > 4096) {
        std::erase_if(m_warned, [now](const auto& w) { return now - w.second >= warningInterval; });
    }
    const auto [it, fresh] = m_warned.try_emplace(address + ' ' + what, now);
    if (!fresh && now - it->second < warningInterval)
        return false;
    it->second = now;
    return true;
}
