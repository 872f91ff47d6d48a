// The HTTP layer in-process, with a handler the test controls: an answer that takes as long as
// the test says shows what the other connections, the queue of requests waiting for a thread,
// the time budget and a stop do meanwhile.
#include "server/HttpServer.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

constexpr std::size_t kBig = std::size_t{64} << 20;

// An answer the test holds back: "/hold" waits until Release, "/sleep" takes 300 ms, anything
// else is answered at once with its target as the body.
class Gate {
public:
    Gate() : m_released(m_release.get_future().share()) {}
    // Never leaves a thread of the server waiting, whatever the test did: the server's stop
    // would wait for it.
    ~Gate() { Release(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    server::Reply Answer(const server::Request& request) {
        if (request.target == "/hold") {
            {
                const std::lock_guard lock(m_mutex);
                ++m_holding;
            }
            m_changed.notify_all();
            m_released.wait();
        } else if (request.target == "/sleep") {
            std::this_thread::sleep_for(300ms);
        }
        server::Reply reply;
        reply.contentType = "text/plain";
        // Far more than the socket buffers of both ends hold: a client that does not read
        // leaves the write waiting.
        reply.body = request.target == "/big" ? std::string(kBig, 'x') : request.target;
        reply.label = "test";
        return reply;
    }
    // Whether `count` answers are being held within 10 s.
    bool WaitHolding(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_holding >= count; });
    }
    void Release() {
        const std::lock_guard lock(m_mutex);
        if (!m_done) {
            m_done = true;
            m_release.set_value();
        }
    }

private:
    std::promise<void> m_release;
    std::shared_future<void> m_released;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_holding = 0;
    bool m_done = false;
};

// The server under test and its gate; the gate is declared last so that it opens before the
// server stops.
struct Fixture {
    explicit Fixture(unsigned threads, server::Limits limits = {})
        : http(
              Options(threads, limits),
              [this](const server::Request& request) { return gate.Answer(request); }, nullptr) {
        http.Start();
    }
    static server::HttpServer::Options Options(unsigned threads, server::Limits limits) {
        server::HttpServer::Options options;
        options.port = 0;
        options.workers = threads;
        options.limits = limits;
        return options;
    }
    server::HttpServer http;
    Gate gate;
};

struct Answer {
    bool ok = false; // a whole response arrived in time
    int status = 0;
    std::string body;
    std::string date;
    bool keepAlive = false;
};

// One client connection, kept open over several requests. Every read gives up after 10 s,
// so a server that stalls fails the test instead of hanging it.
class Client {
public:
    explicit Client(std::uint16_t port) : m_socket(m_ioc) {
        m_socket.connect({net::ip::make_address("127.0.0.1"), port});
    }
    void Send(const std::string& target) {
        const std::string raw = "GET " + target + " HTTP/1.1\r\nHost: t\r\n\r\n";
        beast::error_code ignored; // a connection the server closed shows when reading
        net::write(m_socket, net::buffer(raw), ignored);
    }
    Answer Receive(std::chrono::milliseconds limit = 10s) {
        Answer answer;
        http::response<http::string_body> response;
        beast::error_code result = net::error::would_block;
        http::async_read(m_socket, m_buffer, response,
                         [&](beast::error_code ec, std::size_t) { result = ec; });
        m_ioc.restart();
        m_ioc.run_for(limit);
        if (result == net::error::would_block) {
            // Still reading: the answer did not come in time.
            beast::error_code ignored;
            m_socket.cancel(ignored);
            m_ioc.restart();
            m_ioc.run();
            return answer;
        }
        if (!result) {
            answer.ok = true;
            answer.status = static_cast<int>(response.result_int());
            answer.body = response.body();
            answer.date = std::string(response[http::field::date]);
            answer.keepAlive = response.keep_alive();
        }
        return answer;
    }
    Answer Get(const std::string& target) {
        Send(target);
        return Receive();
    }
    // Reads whatever comes until the server ends the connection; the bytes read, or nothing
    // when the connection is still open after `limit`.
    std::optional<std::size_t> ReadUntilClosed(std::chrono::milliseconds limit) {
        std::size_t total = 0;
        bool closed = false;
        std::array<char, 65536> chunk{};
        std::function<void()> more = [&] {
            m_socket.async_read_some(net::buffer(chunk), [&](beast::error_code ec, std::size_t n) {
                total += n;
                if (ec) {
                    closed = true;
                    return;
                }
                more();
            });
        };
        total += m_buffer.size();
        more();
        m_ioc.restart();
        m_ioc.run_for(limit);
        if (!closed) {
            beast::error_code ignored;
            m_socket.cancel(ignored);
            m_ioc.restart();
            m_ioc.run();
            return std::nullopt;
        }
        return total;
    }
    void Close() {
        beast::error_code ignored;
        m_socket.close(ignored);
    }

private:
    net::io_context m_ioc;
    tcp::socket m_socket;
    beast::flat_buffer m_buffer;
};

// Two threads; one of them held by a slow answer. Every other connection, those open before the
// slow request and those opened after it, is answered meanwhile: no connection belongs to the
// held thread.
TEST(HttpServer, ASlowAnswerHoldsOneThreadNotTheOtherConnections) {
    Fixture f(2);
    std::vector<std::unique_ptr<Client>> before;
    for (int i = 0; i < 8; ++i) {
        before.push_back(std::make_unique<Client>(f.http.Port()));
        EXPECT_EQ(before.back()->Get("/warm").status, 200);
    }
    Client slow(f.http.Port());
    slow.Send("/hold");
    ASSERT_TRUE(f.gate.WaitHolding(1));
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < before.size(); ++i) {
            const Answer answer = before[i]->Get("/fast");
            EXPECT_TRUE(answer.ok) << "connection " << i << " round " << round;
            EXPECT_EQ(answer.body, "/fast");
        }
        Client fresh(f.http.Port());
        EXPECT_EQ(fresh.Get("/fresh").body, "/fresh") << "round " << round;
    }
    f.gate.Release();
    const Answer held = slow.Receive();
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.body, "/hold");
}

// Connections whose requests were sent while the one thread was held, each kept warm first so
// that it is being read. What follows the release is up to the server's queue and budget.
struct Burst {
    Answer held;
    std::vector<Answer> others;
    server::ServerGauges gauges;
};

Burst HoldThenSend(Fixture& f, const std::string& target, int clients) {
    std::vector<std::unique_ptr<Client>> waiting;
    for (int i = 0; i < clients; ++i) {
        waiting.push_back(std::make_unique<Client>(f.http.Port()));
        EXPECT_EQ(waiting.back()->Get("/warm").status, 200);
    }
    Client holder(f.http.Port());
    holder.Send("/hold");
    Burst burst;
    if (!f.gate.WaitHolding(1)) {
        ADD_FAILURE() << "the held request never reached the handler";
        return burst;
    }
    for (auto& client : waiting) {
        client->Send(target);
    }
    // Long enough for every request to be in the server's socket buffers before the release.
    std::this_thread::sleep_for(200ms);
    f.gate.Release();
    burst.held = holder.Receive();
    for (auto& client : waiting) {
        burst.others.push_back(client->Receive());
    }
    burst.gauges = f.http.Gauges();
    return burst;
}

int CountStatus(const std::vector<Answer>& answers, int status) {
    int n = 0;
    for (const Answer& a : answers) {
        n += a.status == status ? 1 : 0;
    }
    return n;
}

// One thread, room for one waiting request: of three requests read together, one waits and is
// answered, the two beyond the queue are refused at once and counted.
TEST(HttpServer, RequestsBeyondTheQueueAreRefusedAndCounted) {
    server::Limits limits;
    limits.queue = 1;
    Fixture f(1, limits);
    const Burst burst = HoldThenSend(f, "/fast", 3);
    EXPECT_EQ(burst.held.status, 200);
    ASSERT_EQ(burst.others.size(), 3u);
    EXPECT_EQ(CountStatus(burst.others, 200), 1);
    EXPECT_EQ(CountStatus(burst.others, 503), 2);
    for (const Answer& a : burst.others) {
        EXPECT_TRUE(a.ok);
        if (a.status == 503) {
            EXPECT_NE(a.body.find("\"error\""), std::string::npos) << a.body;
            EXPECT_TRUE(a.keepAlive); // refused, not cut: the client may ask again
        }
    }
    EXPECT_EQ(burst.gauges.rejectedOverload, 2u);
    EXPECT_EQ(burst.gauges.queued, 0u);
}

// One thread, a budget of 100 ms: two requests read together, each answer taking 300 ms. The
// second has waited longer than its budget when the thread comes to it: refused, not computed.
TEST(HttpServer, ARequestThatWaitedBeyondTheBudgetIsRefused) {
    server::Limits limits;
    limits.budget = 100ms;
    Fixture f(1, limits);
    const Burst burst = HoldThenSend(f, "/sleep", 2);
    EXPECT_EQ(burst.held.status, 200);
    ASSERT_EQ(burst.others.size(), 2u);
    EXPECT_EQ(CountStatus(burst.others, 200), 1);
    EXPECT_EQ(CountStatus(burst.others, 503), 1);
    EXPECT_EQ(burst.gauges.rejectedOverload, 1u);
}

// A stop waits for the answer being computed, which still reaches its client (told that the
// connection ends), and only then returns.
TEST(HttpServer, StopFinishesTheAnswerInFlight) {
    Fixture f(2);
    Client idle(f.http.Port());
    EXPECT_EQ(idle.Get("/warm").status, 200);
    Client slow(f.http.Port());
    slow.Send("/hold");
    ASSERT_TRUE(f.gate.WaitHolding(1));
    auto stopped = std::async(std::launch::async, [&] { f.http.Stop(); });
    EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout);
    // The idle connection is closed at once: nothing comes but the end.
    EXPECT_FALSE(idle.Get("/after").ok);
    f.gate.Release();
    const Answer held = slow.Receive();
    EXPECT_EQ(held.status, 200);
    EXPECT_EQ(held.body, "/hold");
    EXPECT_FALSE(held.keepAlive);
    slow.Close(); // else the server gives the client a moment to read before it closes
    EXPECT_EQ(stopped.wait_for(10s), std::future_status::ready);
}

// A client that asks and then reads nothing is cut once the write has waited its time, and the
// thread that wrote to it is free for the others meanwhile.
TEST(HttpServer, AnAnswerNobodyReadsIsCutAfterTheWriteTimeout) {
    server::Limits limits;
    limits.writeTimeout = 300ms;
    Fixture f(1, limits);
    Client stuck(f.http.Port());
    stuck.Send("/big");
    std::this_thread::sleep_for(1500ms); // not reading: the server's write waits
    Client other(f.http.Port());
    EXPECT_EQ(other.Get("/fast").body, "/fast");
    const std::optional<std::size_t> received = stuck.ReadUntilClosed(10s);
    ASSERT_TRUE(received.has_value()) << "the connection was never cut";
    EXPECT_LT(*received, kBig);
}

// Every answer carries the date, in the one form HTTP allows servers to send, and the clock's.
TEST(HttpServer, AnswersAreDated) {
    Fixture f(1);
    Client client(f.http.Port());
    const std::time_t before = std::time(nullptr);
    const Answer answer = client.Get("/dated");
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(answer.ok);
    static const std::regex kImfFixdate(
        "(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [0-3][0-9] "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} [0-2][0-9]:[0-5][0-9]:"
        "[0-6][0-9] GMT");
    ASSERT_TRUE(std::regex_match(answer.date, kImfFixdate)) << answer.date;
    std::tm tm{};
    ASSERT_NE(strptime(answer.date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm), nullptr);
    const std::time_t dated = timegm(&tm);
    EXPECT_GE(dated, before);
    EXPECT_LE(dated, after);
}

} // namespace
