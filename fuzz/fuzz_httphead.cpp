// Request bytes as a client sends them on a connection, read by cpp-httplib with the server's
// check of the head (RequestGate) before the body: a body handed on is always whole and as
// long as its head said, and nothing after a refused head is read as a next request.
#include "appserver/RequestGate.h"

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The input as a connection's bytes; what the server writes is dropped.
class MemoryStream : public httplib::Stream
{
public:
    MemoryStream(const char* data, size_t size) : m_data(data), m_size(size) {}
    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, m_size - m_at);
        std::memcpy(ptr, m_data + m_at, n);
        m_at += n;
        return ssize_t(n);
    }
    ssize_t write(const char*, size_t size) override { return ssize_t(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 1;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 2;
    }
    socket_t socket() const override { return INVALID_SOCKET; }
    bool atEnd() const { return m_at >= m_size; }

private:
    const char* m_data;
    size_t m_size;
    size_t m_at = 0;
};

class Reader : public httplib::Server
{
public:
    Reader()
    {
        set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            if (RequestGate::framingFault(req).isEmpty() && req.method == "POST")
                return HandlerResponse::Unhandled;
            refused = true;
            res.status = 400;
            return HandlerResponse::Handled;
        });
        Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
            size_t got = 0;
            const bool whole = reader([&](const char*, size_t length) {
                got += length;
                return true;
            });
            if (!whole) {
                refused = true;
                res.status = 400;
                return;
            }
            // A body handed on: its length is the one its head gave, one and only one.
            const bool chunked = req.has_header("Transfer-Encoding");
            if (chunked == req.has_header("Content-Length") ||
                req.get_header_value_count("Authorization") > 1 ||
                (!chunked &&
                 std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) != got))
                std::abort();
        });
    }
    bool serve(MemoryStream& stream)
    {
        bool closed = false;
        refused = false;
        return process_request(stream, false, closed, nullptr) && !closed && !refused;
    }
    bool refused = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Reader reader;
    MemoryStream stream(reinterpret_cast<const char*>(data), size);
    // Pipelined requests, as a worker serves them, until one is refused or the bytes end.
    for (int i = 0; i < 16 && !stream.atEnd() && reader.serve(stream); ++i) {
    }
    return 0;
}
