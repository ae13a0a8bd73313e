#pragma once

#include <httplib.h>

#include <string>

// An HTTP connection's socket as cpp-httplib's stream, with the writes of one message
// gathered: a request or a reply leaves in one send instead of one for its headers and one
// for its body, which spares the other side a wake-up per call. Reads go through a buffer
// and try the socket before waiting on it; a read sends what is gathered first, so that an
// interim reply (100 Continue) is never held back while its request waits for more.
// TlsSocketStream moves the same bytes through TLS.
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

    // Makes the connection ready for its first request (over TLS: the handshake); false,
    // with the reason in `why`, when it cannot be.
    virtual bool prepare(std::string& why)
    {
        (void)why;
        return true;
    }
    // Request bytes already read off the socket (a poll on the socket would miss them).
    virtual bool hasBuffered() const { return m_inAt < m_inEnd; }

    // Also the bound on a request's head (request line and headers) read ahead.
    static constexpr size_t bufferBytes = 16 * 1024;
    // A server reads a request's head ahead without waiting, so that the head is whole before
    // a thread is spent on it: appends what the connection holds now until the buffer is
    // full; false when the peer has closed or the connection failed (what was read stays).
    bool readAvailable();
    // What the buffered bytes hold: a whole head, a part of one, or a head over the bounds
    // (the buffer full before its end, or more than `maxFields` header lines).
    enum class Head { Partial, Complete, TooLarge };
    Head bufferedHead(int maxFields) const;
    void discardBuffered() { m_inAt = m_inEnd = 0; }
    // Sends what is gathered; false when the connection failed or the write timed out.
    bool flush();

protected:
    static constexpr ssize_t wouldBlock = -2;
    // One read or write that does not block: the bytes moved, 0 at the end of the stream, -1
    // on failure, or wouldBlock with the `events` to wait for before trying again.
    virtual ssize_t receive(char* ptr, size_t size, short& events);
    virtual ssize_t transmit(const char* ptr, size_t size, short& events);
    bool wait(short events, int timeoutMs) const;
    int readTimeoutMs() const { return m_readTimeoutMs; }

private:
    void releaseOut();

    socket_t m_sock;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    std::string m_out;
    char m_in[bufferBytes];
    size_t m_inAt = 0;
    size_t m_inEnd = 0;
};
