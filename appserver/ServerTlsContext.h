#pragma once

#include <QString>

#include <memory>

using SSL_CTX = struct ssl_ctx_st;

// The server's TLS set-up: its certificate chain and private key, checked to belong together,
// and TLS 1.2 as the oldest version it speaks. Shared by every connection's session.
class ServerTlsContext
{
public:
    // Reads both files; throws HostError naming the file that cannot be read, is not a
    // certificate or key, or does not match the other.
    static std::shared_ptr<ServerTlsContext> load(const QString& certificateFile,
                                                  const QString& keyFile);
    ~ServerTlsContext();
    ServerTlsContext(const ServerTlsContext&) = delete;
    ServerTlsContext& operator=(const ServerTlsContext&) = delete;

    SSL_CTX* context() const { return m_context; }

private:
    explicit ServerTlsContext(SSL_CTX* context) : m_context(context) {}
    SSL_CTX* m_context;
};
