#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

// What the HTTP layer hands to the program for one request. The layer has already refused what
// no handler should see: bodies, oversized lines and headers, methods other than GET and HEAD.
struct Request {
    std::string method; // "GET" or "HEAD"
    std::string target; // as sent: path and query, still percent-encoded
};

struct Reply {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // extra fields (Allow, Cache-Control)
    std::string label; // what the request asked for, for the metrics ("trip", "static"...)
};

// A JSON error reply {"error": message}.
Reply ErrorReply(int status, const std::string& message, std::string label = "error");

// The bounds of the server. Every one of them protects the process against a client that sends
// too much, too slowly or too often; the defaults suit a public server behind a load balancer.
struct Limits {
    std::size_t requestLine = 8192; // method, target and version (414 beyond)
    std::size_t headers = 16384;    // every header field together (431 beyond)
    std::size_t queue = 1024;       // requests read and waiting for a thread (503 beyond)
    std::size_t connections = 4096; // open connections; more are answered 503 and closed
    // A request must arrive completely within this time of the connection being ready for it
    // (this also ends idle keep-alive connections); an answer must be taken within writeTimeout.
    std::chrono::milliseconds readTimeout{15000};
    std::chrono::milliseconds writeTimeout{15000};
    // A request that waited this long for a thread is answered 503 instead of computed. The
    // wait counts from the request being read: while every thread computes an answer nothing
    // is read, so a request may also wait, uncounted, in the socket until the first of them
    // is done with its answer.
    std::chrono::milliseconds budget{2000};
    // How long a stop waits for the requests in flight before it closes what is left.
    std::chrono::milliseconds drainTimeout{10000};
};

// Counters the server keeps about itself, read by /metrics.
struct ServerGauges {
    std::size_t connections = 0;
    std::size_t queued = 0;
    std::uint64_t rejectedOverload = 0; // 503 because the queue or the connections were full
};

// One line per request, written by the server after the answer has gone out.
struct LogEntry {
    std::string method;
    std::string target;
    int status = 0;
    std::string label;
    std::chrono::microseconds elapsed{0};
};

// HTTP/1.1 on Boost.Beast. A fixed pool of threads runs one event loop: whichever thread is
// free reads a connection's request, computes its answer and writes it, so a request crosses no
// thread on its way and a slow answer holds one thread, never the connections of others. A
// request read waits in the loop's queue for a free thread; how many may wait, and for how long,
// is bounded (Limits::queue, Limits::budget). Connections are kept alive, and pipelined
// requests are answered in order.
class HttpServer {
public:
    using Handler = std::function<Reply(const Request&)>;
    using Logger = std::function<void(const LogEntry&)>;

    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 8080; // 0: any free port (see Port())
        unsigned workers = 0;      // threads; 0: one per core the process may run on
        Limits limits;
    };

    HttpServer(Options options, Handler handler, Logger logger);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; throws std::runtime_error naming the address when it cannot.
    void Start();
    // The port listened on (the one chosen when Options::port was 0).
    std::uint16_t Port() const;
    // Stops accepting, lets the requests in flight finish (up to drainTimeout), closes idle
    // connections and joins every thread. Safe to call from any thread but the server's own,
    // and twice.
    void Stop();
    // Blocks until Stop has run to its end.
    void Wait();

    ServerGauges Gauges() const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace server
