#include "server/HttpServer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
// A connection's socket, bound to the connection's strand by its type rather than through
// any_io_executor: every handler of the connection would otherwise go through the type-erased
// executor's calls and copies.
using Strand = net::strand<net::io_context::executor_type>;
using Socket = net::basic_stream_socket<tcp, Strand>;

Reply ErrorReply(int status, const std::string& message, std::string label) {
    Reply reply;
    reply.status = status;
    // Replace, not throw: a message may quote what the client sent, which need not be UTF-8.
    reply.body = nlohmann::json{{"error", message}}.dump(-1, ' ', false,
                                                         nlohmann::json::error_handler_t::replace);
    reply.label = std::move(label);
    return reply;
}

namespace {

// What a log line shows of a target: printable ASCII only, cut short, so that a hostile target
// can neither forge log lines nor flood the log.
std::string LoggableTarget(std::string_view target) {
    constexpr std::size_t kMaxLogged = 300;
    std::string out;
    for (const char c : target.substr(0, kMaxLogged)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            out += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    if (target.size() > kMaxLogged) {
        out += "...";
    }
    return out;
}

// The Date field of an answer ("Tue, 22 Dec 2026 13:05:00 GMT"), written once a second per
// thread: the clock is read for every answer, the text made only when the second changes.
// Spelled by hand rather than by strftime, whose names follow the locale.
std::string_view HttpDate() {
    thread_local std::time_t shown = -1;
    thread_local std::array<char, 32> text{};
    thread_local std::size_t length = 0;
    const std::time_t now = std::time(nullptr);
    if (now != shown) {
        static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::tm tm{};
        gmtime_r(&now, &tm);
        const int n = std::snprintf(text.data(), text.size(), "%s, %02d %s %04d %02d:%02d:%02d GMT",
                                    kDays[tm.tm_wday % 7], tm.tm_mday, kMonths[tm.tm_mon % 12],
                                    tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
        length = n > 0 ? std::min(static_cast<std::size_t>(n), text.size() - 1) : 0;
        shown = now;
    }
    return {text.data(), length};
}

// The cores this process may run on (taskset, cgroup cpusets), not those of the machine: a
// thread more than there are cores only takes turns with the others inside the one loop.
unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

class Session;

} // namespace

struct HttpServer::Impl {
    Impl(Options opts, Handler h, Logger l)
        : options(std::move(opts)), handler(std::move(h)), logger(std::move(l)),
          workers(options.workers != 0 ? options.workers : UsableCores()),
          ioc(static_cast<int>(workers)) {}

    void Accept();
    void OnAccept(beast::error_code ec, Socket socket);
    void Admit(Socket socket);
    void Sweep();
    void Stop();
    void Register(Session* session, const std::shared_ptr<Session>& shared) {
        const std::lock_guard lock(sessionsMutex);
        sessions.emplace(session, shared);
    }
    void Unregister(Session* session) {
        const std::lock_guard lock(sessionsMutex);
        sessions.erase(session);
    }
    std::vector<std::shared_ptr<Session>> Sessions() {
        std::vector<std::shared_ptr<Session>> out;
        const std::lock_guard lock(sessionsMutex);
        for (auto& [raw, weak] : sessions) {
            if (auto s = weak.lock()) {
                out.push_back(std::move(s));
            }
        }
        return out;
    }

    const Options options;
    const Handler handler;
    const Logger logger;
    const unsigned workers;

    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> connections{0};
    std::atomic<std::uint64_t> rejected{0};
    // Requests read and waiting for a thread to compute their answers.
    std::atomic<std::size_t> waiting{0};
    std::uint16_t port = 0;

    std::mutex sessionsMutex;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;

    std::mutex stopMutex;
    std::condition_variable stopped;
    bool stopStarted = false;
    bool stopDone = false;

    // Destroyed before the session table: dropping the handlers it still holds destroys the
    // sessions, which then leave the table.
    net::io_context ioc;
    // The acceptor and its retry timer have a strand of their own: every thread runs the loop,
    // and a stop's closing of the acceptor must not run beside an accept.
    Strand acceptStrand{net::make_strand(ioc)};
    tcp::acceptor acceptor{acceptStrand};
    net::steady_timer acceptRetry{acceptStrand};
    net::steady_timer sweep{ioc};
    std::vector<std::thread> threads;
};

namespace {

// One connection: reads a request, computes its answer, writes it, and reads the next one
// (pipelined requests wait in the buffer meanwhile). All of it runs on the connection's strand,
// on whichever thread of the pool is free; the answer is computed in a job posted to the loop
// rather than at once, so that a request read while every thread is busy waits in the loop's
// queue, where its wait is seen and bounded, and reading the other connections comes first.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Socket&& socket, HttpServer::Impl& server)
        : m_stream(std::move(socket)), m_server(server),
          m_buffer(server.options.limits.requestLine + server.options.limits.headers + 4096) {
        ++m_server.connections;
    }
    ~Session() {
        m_server.Unregister(this);
        --m_server.connections;
    }

    void Start(bool overloaded) {
        m_server.Register(this, shared_from_this());
        net::dispatch(m_stream.get_executor(), [self = shared_from_this(), overloaded] {
            if (overloaded) {
                self->m_started = Clock::now();
                self->Send(ErrorReply(503, "máy chủ đang quá tải, xin thử lại sau", "overload"),
                           true);
            } else {
                self->Read();
            }
        });
    }

    // Closes the connection when it is waiting for a request; one whose request is being
    // answered closes after the answer (see OnWrite).
    void CloseIfIdle() {
        net::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            if (self->m_reading) {
                self->CloseSocket();
            }
        });
    }
    void Close() {
        net::dispatch(m_stream.get_executor(),
                      [self = shared_from_this()] { self->CloseSocket(); });
    }
    // Closes the connection when the time given to its read or write has run out (see
    // HttpServer::Impl::Sweep); looked at again on the strand, where the time is set.
    void CloseIfLate(Clock::time_point now) {
        if (m_deadline.load(std::memory_order_relaxed) > now.time_since_epoch().count()) {
            return;
        }
        net::dispatch(m_stream.get_executor(), [self = shared_from_this(), now] {
            if (self->m_deadline.load(std::memory_order_relaxed) <=
                now.time_since_epoch().count()) {
                self->CloseSocket();
            }
        });
    }

private:
    const Limits& limits() const { return m_server.options.limits; }

    // The time by which the read or write under way must end. One sweep of the server looks at
    // every connection's time a few times a second, instead of a timer per read and per write:
    // each timer set and cancelled took the event loop's lock twice, which every thread shares.
    void SetDeadline(std::chrono::milliseconds limit) {
        m_deadline.store((Clock::now() + limit).time_since_epoch().count(),
                         std::memory_order_relaxed);
    }
    void ClearDeadline() {
        m_deadline.store(std::numeric_limits<Clock::rep>::max(), std::memory_order_relaxed);
    }
    void CloseSocket() {
        ClearDeadline();
        beast::error_code ignored;
        m_stream.close(ignored);
    }

    void Read() {
        if (m_server.stopping) {
            CloseSocket();
            return;
        }
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(limits().requestLine + limits().headers));
        m_request.method = "-";
        m_request.target = "-";
        m_head = false;
        m_keepAlive = false;
        m_reading = true;
        SetDeadline(limits().readTimeout);
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                beast::bind_front_handler(&Session::OnHeader, shared_from_this()));
    }

    // Whether the request line in the buffer is longer than allowed (or has no end in sight).
    bool RequestLineTooLong() const {
        const auto data = m_buffer.cdata();
        const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
        const std::size_t end = bytes.find("\r\n");
        return end == std::string_view::npos || end > limits().requestLine;
    }

    void OnHeader(beast::error_code ec, std::size_t) {
        m_reading = false;
        ClearDeadline();
        m_started = Clock::now();
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted) {
            // The client left, went quiet (closed by the sweep), or the server is stopping:
            // nothing to answer.
            CloseSocket();
            return;
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            if (RequestLineTooLong()) {
                Send(ErrorReply(414, "dòng yêu cầu quá dài", "too_long"), true);
            } else {
                Send(ErrorReply(431, "phần đầu yêu cầu quá lớn", "too_large"), true);
            }
            return;
        }
        if (ec) {
            if (m_buffer.size() == 0 && ec == net::error::eof) {
                CloseSocket();
                return;
            }
            Send(ErrorReply(400, "yêu cầu HTTP không hợp lệ", "bad_request"), true);
            return;
        }

        const auto& req = m_parser->get();
        m_request.method = std::string(req.method_string());
        m_request.target = std::string(req.target());
        m_head = req.method() == http::verb::head;
        m_keepAlive = req.keep_alive();
        std::size_t headerBytes = 0;
        for (const auto& field : req) {
            headerBytes += field.name_string().size() + field.value().size() + 4;
        }
        if (m_request.method.size() + m_request.target.size() + 10 > limits().requestLine) {
            Send(ErrorReply(414, "dòng yêu cầu quá dài", "too_long"), true);
            return;
        }
        if (headerBytes > limits().headers) {
            Send(ErrorReply(431, "phần đầu yêu cầu quá lớn", "too_large"), true);
            return;
        }
        if (!m_parser->is_done()) {
            // A body is announced (a length or chunks): none is accepted, and the connection
            // is closed since what follows is the body, not the next request.
            Send(ErrorReply(413, "yêu cầu không được có nội dung", "body"), true);
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            Reply reply = ErrorReply(405, "chỉ nhận GET và HEAD", "method");
            reply.headers.emplace_back("Allow", "GET, HEAD");
            Send(std::move(reply), false);
            return;
        }

        if (m_server.waiting.fetch_add(1) >= limits().queue) {
            --m_server.waiting;
            ++m_server.rejected;
            Send(ErrorReply(503, "máy chủ đang quá tải, xin thử lại sau", "overload"), false);
            return;
        }
        net::post(m_stream.get_executor(),
                  beast::bind_front_handler(&Session::Compute, shared_from_this()));
    }

    // Runs on the strand, as a job of its own (see the class comment); nothing else of this
    // connection is under way meanwhile.
    void Compute() {
        --m_server.waiting;
        Reply reply;
        if (Clock::now() - m_started > limits().budget) {
            reply = ErrorReply(503, "máy chủ đang quá tải, xin thử lại sau", "overload");
            ++m_server.rejected;
        } else {
            try {
                reply = m_server.handler(m_request);
            } catch (const std::exception&) {
                // Never the text of an exception: it may show what the client must not see.
                reply = ErrorReply(500, "lỗi nội bộ của máy chủ", "internal");
            }
        }
        Send(std::move(reply), false);
    }

    void Send(Reply&& reply, bool close) {
        m_status = reply.status;
        m_label = std::move(reply.label);
        m_response = {};
        m_response.version(11);
        m_response.result(static_cast<unsigned>(reply.status));
        m_response.set(http::field::server, "nalvo-server");
        const std::string_view date = HttpDate();
        m_response.set(http::field::date, beast::string_view(date.data(), date.size()));
        m_response.set(http::field::content_type, reply.contentType);
        m_response.set("X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : reply.headers) {
            m_response.set(name, value);
        }
        m_response.body() = std::move(reply.body);
        m_response.keep_alive(m_keepAlive && !close && !m_server.stopping);
        m_response.prepare_payload();
        if (m_head) {
            const std::size_t length = m_response.body().size();
            m_response.body().clear();
            m_response.content_length(length);
        }
        SetDeadline(limits().writeTimeout);
        http::async_write(m_stream, m_response,
                          beast::bind_front_handler(&Session::OnWrite, shared_from_this(),
                                                    !m_response.keep_alive()));
    }

    void OnWrite(bool close, beast::error_code ec, std::size_t) {
        ClearDeadline();
        if (m_server.logger) {
            LogEntry entry;
            entry.method = m_request.method;
            entry.target = LoggableTarget(m_request.target);
            entry.status = m_status;
            entry.label = m_label;
            entry.elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_started);
            m_server.logger(entry);
        }
        if (ec) {
            CloseSocket();
            return;
        }
        if (close || m_server.stopping) {
            Linger();
            return;
        }
        Read();
    }

    // Ends the connection after an answer: says so to the client, then reads and drops what it
    // still sends for a moment, so that the answer is not lost to a reset before it is read.
    void Linger() {
        beast::error_code ignored;
        m_stream.shutdown(tcp::socket::shutdown_send, ignored);
        SetDeadline(std::chrono::seconds(2));
        m_discarded = 0;
        DiscardMore();
    }
    void DiscardMore() {
        m_stream.async_read_some(net::buffer(m_discard),
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     self->m_discarded += n;
                                     if (ec || self->m_discarded > std::size_t{1024} * 1024) {
                                         self->CloseSocket();
                                         return;
                                     }
                                     self->DiscardMore();
                                 });
    }

    Socket m_stream;
    std::atomic<Clock::rep> m_deadline{std::numeric_limits<Clock::rep>::max()};
    HttpServer::Impl& m_server;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_parser;
    http::response<http::string_body> m_response;
    std::array<char, 4096> m_discard{};
    std::size_t m_discarded = 0;
    bool m_reading = false;
    bool m_head = false;
    bool m_keepAlive = false;
    Request m_request{"-", "-"};
    std::string m_label;
    int m_status = 0;
    Clock::time_point m_started = Clock::now();
};

} // namespace

void HttpServer::Impl::Accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, Socket socket) {
        OnAccept(ec, std::move(socket));
    });
}

void HttpServer::Impl::OnAccept(beast::error_code ec, Socket socket) {
    if (stopping || ec == net::error::operation_aborted) {
        return;
    }
    if (ec) {
        // Out of descriptors, most likely: try again shortly rather than spin.
        acceptRetry.expires_after(std::chrono::milliseconds(50));
        acceptRetry.async_wait([this](beast::error_code waitError) {
            if (!waitError && !stopping) {
                Accept();
            }
        });
        return;
    }
    Admit(std::move(socket));
    // Every connection already waiting is taken now. Each accept posted to the loop waits its
    // turn behind the answers being computed, so under load one accept per turn would leave
    // the connections opened together waiting seconds for their first read.
    for (int more = 0; more < 256; ++more) {
        Socket next(net::make_strand(ioc));
        acceptor.accept(next, ec); // the acceptor does not block (see Start)
        if (ec) {
            break;
        }
        Admit(std::move(next));
    }
    Accept();
}

void HttpServer::Impl::Admit(Socket socket) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    const bool overloaded = connections.load() >= options.limits.connections;
    if (overloaded) {
        ++rejected;
    }
    std::make_shared<Session>(std::move(socket), *this)->Start(overloaded);
}

// Closes the connections whose read or write is late. A few sweeps per timeout, so that a
// connection is cut at most a quarter of its time late.
void HttpServer::Impl::Sweep() {
    const auto shortest = std::min(options.limits.readTimeout, options.limits.writeTimeout);
    const auto every =
        std::clamp(shortest / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(250));
    sweep.expires_after(every);
    sweep.async_wait([this](beast::error_code ec) {
        if (ec) {
            return;
        }
        const auto now = Clock::now();
        for (const auto& session : Sessions()) {
            session->CloseIfLate(now);
        }
        Sweep();
    });
}

void HttpServer::Impl::Stop() {
    {
        std::unique_lock lock(stopMutex);
        if (stopStarted) {
            stopped.wait(lock, [this] { return stopDone; });
            return;
        }
        stopStarted = true;
    }
    stopping = true;
    // Onto the acceptor's strand from a handler of the loop rather than straight from here: the
    // strand's post may throw, and a stop, which the destructor calls, must not.
    net::post(ioc, [this] {
        net::dispatch(acceptStrand, [this] {
            beast::error_code ignored;
            acceptor.close(ignored);
            acceptRetry.cancel();
        });
    });
    for (const auto& session : Sessions()) {
        session->CloseIfIdle();
    }
    const auto waitForConnections = [this](std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (connections.load() > 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    waitForConnections(options.limits.drainTimeout);
    for (const auto& session : Sessions()) {
        session->Close();
    }
    waitForConnections(std::chrono::milliseconds(1000));
    ioc.stop();
    for (std::thread& t : threads) {
        if (t.joinable()) {
            t.join();
        }
    }
    {
        const std::lock_guard lock(stopMutex);
        stopDone = true;
    }
    stopped.notify_all();
}

HttpServer::HttpServer(Options options, Handler handler, Logger logger)
    : m_impl(std::make_shared<Impl>(std::move(options), std::move(handler), std::move(logger))) {}

HttpServer::~HttpServer() {
    if (!m_impl->threads.empty()) {
        Stop();
    }
}

void HttpServer::Start() {
    Impl& impl = *m_impl;
    beast::error_code ec;
    const net::ip::address address = net::ip::make_address(impl.options.address, ec);
    if (ec) {
        throw std::runtime_error("not an IP address: '" + impl.options.address + "'");
    }
    const tcp::endpoint endpoint(address, impl.options.port);
    const std::string where = impl.options.address + ":" + std::to_string(impl.options.port);
    impl.acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
        impl.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
        impl.acceptor.bind(endpoint, ec);
    }
    if (!ec) {
        impl.acceptor.listen(net::socket_base::max_listen_connections, ec);
    }
    if (!ec) {
        impl.acceptor.non_blocking(true, ec);
    }
    if (ec) {
        throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    }
    impl.port = impl.acceptor.local_endpoint().port();
    impl.Accept();
    impl.Sweep();
    for (unsigned i = 0; i < impl.workers; ++i) {
        impl.threads.emplace_back([&impl] {
            pthread_setname_np(pthread_self(), "nalvo-worker");
            impl.ioc.run();
        });
    }
}

std::uint16_t HttpServer::Port() const {
    return m_impl->port;
}

void HttpServer::Stop() {
    m_impl->Stop();
}

void HttpServer::Wait() {
    std::unique_lock lock(m_impl->stopMutex);
    m_impl->stopped.wait(lock, [this] { return m_impl->stopDone; });
}

ServerGauges HttpServer::Gauges() const {
    ServerGauges gauges;
    gauges.connections = m_impl->connections.load();
    gauges.queued = m_impl->waiting.load();
    gauges.rejectedOverload = m_impl->rejected.load();
    return gauges;
}

} // namespace server
