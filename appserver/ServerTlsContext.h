#pragma once

#include <QString>

#include <functional>
#include <memory>

class HttpSocketStream;
using SSL_CTX = struct ssl_ctx_st;

// The server's TLS set-up: its certificate chain and private key, checked to belong together,
// TLS 1.2 as the oldest version it speaks, and only forward-secret AEAD suites. Shared by every
// connection's session.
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

    // The stream of each connection a server on `tls` accepts (ConnectionDispatcher's
    // StreamFactory): a TLS session of its own on this context; none, plain sockets, when
    // `tls` is null.
    static std::function<std::unique_ptr<HttpSocketStream>(int fd, int ioTimeoutMs)>
    acceptingStreams(std::shared_ptr<ServerTlsContext> tls);

    // The suites offered, in OpenSSL's names: TLS 1.2 (the intermediate list of Mozilla's
    // server-side TLS guidelines), and TLS 1.3.
    static constexpr const char* tls12Suites =
        "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
        "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
        "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
        "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";
    static constexpr const char* tls13Suites =
        "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

private:
    explicit ServerTlsContext(SSL_CTX* context) : m_context(context) {}
    SSL_CTX* m_context;
};
