#pragma once

#include <httplib.h>

#include <string>

// An HTTP connection's socket as cpp-httplib's stream, with the writes of one message
// gathered: a request or a reply leaves in one send instead of one for its headers and one
// for its body, which spares the other side a wake-up per call. Reads go through a buffer
// and try the socket before waiting on it; a read sends what is gathered first, so that an
// interim reply (100 Continue) is never held back while its request waits for more.
class HttpSocketStream : public httplib::Stream
{
public:
    HttpSocketStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
        : m_sock(sock), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs)
    {
    }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_sock; }

    bool hasBuffered() const { return m_inAt < m_inEnd; }
    // Sends what is gathered; false when the connection failed or the write timed out.
    bool flush();

private:
    bool wait(short events, int timeoutMs) const;

    socket_t m_sock;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    std::string m_out;
    char m_in[16 * 1024];
    size_t m_inAt = 0;
    size_t m_inEnd = 0;
};
