#include "wire/TlsSocketStream.h"

#include <openssl/err.h>

#include <climits>
#include <poll.h>
#include <sys/socket.h>

TlsSocketStream::TlsSocketStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs, SSL* ssl,
                                 Role role)
    : HttpSocketStream(sock, readTimeoutMs, writeTimeoutMs), m_ssl(ssl),
      m_owned(role == Role::Accepting), m_ready(role == Role::Established)
{
    if (m_owned && m_ssl)
        SSL_set_fd(m_ssl, int(sock));
    if (m_owned)
        HttpSocketStream::get_remote_ip_and_port(m_peerIp, m_peerPort);
}

void TlsSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    if (!m_owned)
        return HttpSocketStream::get_remote_ip_and_port(ip, port);
    ip = m_peerIp;
    port = m_peerPort;
}

TlsSocketStream::~TlsSocketStream()
{
    if (m_owned)
        SSL_free(m_ssl);
}

std::string TlsSocketStream::lastError()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return text.empty() ? std::string("conexão encerrada pelo outro lado") : text;
}

bool TlsSocketStream::prepare(std::string& why)
{
    if (m_ready)
        return true;
    if (!m_ssl) {
        why = "sem memória para a sessão TLS";
        return false;
    }
    // A client that connects and leaves without a byte (a check that the port answers) has
    // not tried a handshake: closed without a reason, so nothing is logged.
    char first;
    if (::recv(socket(), &first, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
        return false;
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_accept(m_ssl);
        if (rc == 1)
            return awaitFirstRecord(why);
        const int error = SSL_get_error(m_ssl, rc);
        const short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                             : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                             : 0;
        if (events == 0) {
            why = lastError();
            return false;
        }
        if (!wait(events, readTimeoutMs())) {
            why = "tempo esgotado durante a negociação";
            return false;
        }
    }
}

// A client that checks the certificate's name after the handshake (cpp-httplib does, and so
// this project's own clients) completes it and then closes the session when the name is not
// the one it asked for: seen from here, the handshake refused, and said so; a connection that
// merely stays silent is no refusal and is closed without a word.
bool TlsSocketStream::awaitFirstRecord(std::string& why)
{
    for (;;) {
        ERR_clear_error();
        char byte;
        const int rc = SSL_peek(m_ssl, &byte, 1);
        if (rc > 0) {
            m_ready = true;
            return true;
        }
        const int error = SSL_get_error(m_ssl, rc);
        const short events = error == SSL_ERROR_WANT_READ    ? POLLIN
                             : error == SSL_ERROR_WANT_WRITE ? POLLOUT
                                                             : 0;
        if (events == 0) {
            const std::string reason = lastError();
            why = "o cliente encerrou a sessão logo após a negociação, sem pedido (recusou o "
                  "certificado do servidor?)";
            if (reason != "conexão encerrada pelo outro lado")
                why += ": " + reason;
            return false;
        }
        if (!wait(events, readTimeoutMs()))
            return false;
    }
}

bool TlsSocketStream::hasBuffered() const
{
    return HttpSocketStream::hasBuffered() || (m_ssl && SSL_has_pending(m_ssl) == 1);
}

ssize_t TlsSocketStream::outcome(int rc, short& events) const
{
    if (rc > 0)
        return rc;
    switch (SSL_get_error(m_ssl, rc)) {
    case SSL_ERROR_WANT_READ:
        events = POLLIN;
        return wouldBlock;
    case SSL_ERROR_WANT_WRITE:
        events = POLLOUT;
        return wouldBlock;
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    default:
        return -1;
    }
}

ssize_t TlsSocketStream::receive(char* ptr, size_t size, short& events)
{
    std::string why;
    if (!prepare(why))
        return -1;
    ERR_clear_error();
    return outcome(SSL_read(m_ssl, ptr, int(std::min<size_t>(size, INT_MAX))), events);
}

ssize_t TlsSocketStream::transmit(const char* ptr, size_t size, short& events)
{
    std::string why;
    if (!prepare(why))
        return -1;
    ERR_clear_error();
    return outcome(SSL_write(m_ssl, ptr, int(std::min<size_t>(size, INT_MAX))), events);
}
