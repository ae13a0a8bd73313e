#pragma once

#include "base/HostError.h"

#include <QString>

// The failures of a call to the application server other than the database engine's, raised
// by the transports, which need not know the connection.

// The application server could not be reached, or the connection was lost.
class ConnectionError : public HostError
{
public:
    using HostError::HostError;
};

// The server answered a call with a failure (other than a database-engine one).
class RemoteError : public HostError
{
public:
    RemoteError(int code, QString message) : HostError(std::move(message)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};
