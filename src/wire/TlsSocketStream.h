#pragma once

#include "wire/HttpSocketStream.h"

#include <openssl/ssl.h>

#include <string>

// An HTTP connection over TLS: HttpSocketStream's gathered writes and buffered reads, moved
// through OpenSSL. On the server the handshake is done by prepare(), on the worker that first
// serves the connection, never on the thread that watches idle ones; on the client the
// stream takes a session the HTTP library has already opened and checked. A gathered message
// leaves in one SSL_write: one send for a message of up to 16 KiB, one per record beyond.
class TlsSocketStream : public HttpSocketStream
{
public:
    enum class Role {
        Accepting,  // a server's connection: the stream owns `ssl` (none: out of memory)
                    // and makes the handshake
        Established // a client's session, handshake done, owned by whoever opened it
    };

    TlsSocketStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs, SSL* ssl, Role role);
    ~TlsSocketStream() override;
    TlsSocketStream(const TlsSocketStream&) = delete;
    TlsSocketStream& operator=(const TlsSocketStream&) = delete;

    // A peer that closed before its first byte fails with `why` empty.
    bool prepare(std::string& why) override;
    // Decrypted bytes, or bytes of a record not yet decrypted, wait in OpenSSL: a poll on the
    // socket would not see them.
    bool hasBuffered() const override;
    // On the server, the client's address as accepted: still known once the client has
    // closed (a refused handshake is logged with it).
    void get_remote_ip_and_port(std::string& ip, int& port) const override;

    // The reason of OpenSSL's last failure on this thread, as one line.
    static std::string lastError();

protected:
    ssize_t receive(char* ptr, size_t size, short& events) override;
    ssize_t transmit(const char* ptr, size_t size, short& events) override;

private:
    // Maps OpenSSL's outcome of a read or write to the stream's (see HttpSocketStream).
    ssize_t outcome(int rc, short& events) const;
    // After the server's handshake: waits for the client's first record.
    bool awaitFirstRecord(std::string& why);

    SSL* m_ssl;
    bool m_owned;
    bool m_ready;
    std::string m_peerIp;
    int m_peerPort = 0;
};
