#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// A loopback TCP proxy in front of a server that holds every chunk it reads for a fixed
// one-way delay before passing it on, in both directions, so that a client can be timed as
// if the server were across a network. Each chunk is stamped on a monotonic clock when it is
// read and written when its time comes; one thread waits with ppoll for the earliest
// deadline or new data, never sleeping per read, so the delays of chunks in flight overlap
// as on a wire. Order is kept per direction; an end of stream is passed on (as a shutdown
// of the other side's writing) after the same delay, and an error drops the connection.
class DelayProxy
{
public:
    using Clock = std::chrono::steady_clock;

    DelayProxy(int upstreamPort, std::chrono::microseconds oneWay);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    // Listens on a free port of 127.0.0.1 and starts forwarding; the port, or -1 with
    // `error` set.
    int start(QString* error);
    void stop();

    // Chunks passed on so far towards the server and back towards the clients.
    long long chunksUp() const { return m_chunksUp.load(); }
    long long chunksDown() const { return m_chunksDown.load(); }

private:
    struct Chunk
    {
        Clock::time_point due;
        std::string bytes; // empty: the end of the stream
    };
    // One way of a connection: what was read from `from`, waiting to be written to `to`.
    struct Direction
    {
        int from = -1;
        int to = -1;
        std::deque<Chunk> queue;
        size_t queuedBytes = 0;
        size_t written = 0; // of the front chunk
        bool readOpen = true;
        std::atomic<long long>* counter = nullptr;
    };
    struct Link
    {
        Direction up;   // client to server
        Direction down; // server to client
        bool broken = false;
    };

    void loop();
    void accept();
    void read(Link& link, Direction& d);
    void release(Link& link, Direction& d, Clock::time_point now);

    int m_upstreamPort;
    std::chrono::microseconds m_delay;
    int m_listen = -1;
    int m_wake[2] = {-1, -1}; // written by stop() to end the loop
    std::vector<std::unique_ptr<Link>> m_links;
    std::thread m_thread;
    std::atomic<long long> m_chunksUp{0};
    std::atomic<long long> m_chunksDown{0};
};
