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
// With a bandwidth, each way is also one wire of that many bits per second shared by every
// connection, as a station's link is: the bytes read are cut into segments that leave one
// after another, each at the time the wire is free plus its own length at that rate, so a
// large reply arrives over the time its bytes take and not as one block after the delay.
class DelayProxy
{
public:
    using Clock = std::chrono::steady_clock;

    // `bitsPerSecond` 0: no limit, only the delay.
    DelayProxy(int upstreamPort, std::chrono::microseconds oneWay, double bitsPerSecond = 0);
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
    // Bytes passed on so far each way.
    long long bytesUp() const { return m_bytesUp.load(); }
    long long bytesDown() const { return m_bytesDown.load(); }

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
        std::atomic<long long>* bytes = nullptr;
        Clock::time_point* wireFree = nullptr; // this way's wire, shared by the connections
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
    double m_bitsPerSecond;
    Clock::time_point m_wireFreeUp;
    Clock::time_point m_wireFreeDown;
    int m_listen = -1;
    int m_wake[2] = {-1, -1}; // written by stop() to end the loop
    std::vector<std::unique_ptr<Link>> m_links;
    std::thread m_thread;
    std::atomic<long long> m_chunksUp{0};
    std::atomic<long long> m_chunksDown{0};
    std::atomic<long long> m_bytesUp{0};
    std::atomic<long long> m_bytesDown{0};
};
