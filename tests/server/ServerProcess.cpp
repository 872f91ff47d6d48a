/*
 * Runs the server program as a child process and talks to it over blocking loopback sockets. The
 * child picks its own free port, so the constructor polls the child's log until the port appears
 * there, and Port() has a meaning from then on. The free functions know nothing of the process:
 * they take a port, open a connection of their own and drop it on return. Get is built on
 * Exchange, which parses responses, while ClosedWithin reads plain bytes and watches for the end
 * of the connection.
 */
#include "tests/server/ServerProcess.h"

#include "testing/TestSupport.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace servertest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

ServerProcess::ServerProcess(const std::vector<std::string>& args,
                             const std::filesystem::path& scratch)
    : m_log(scratch / "server.log") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is dropped and standard error becomes the log, so the line with the port has
    // to arrive on standard error. O_TRUNC empties a log left in the same folder, whose old port
    // would otherwise be found first.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> argv = {NALVO_SERVER, "--listen", "127.0.0.1:0"};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must not change before the spawn. The
    // closing null marks the end of the list for the child.
    std::vector<char*> cargv;
    for (std::string& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, NALVO_SERVER, &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << NALVO_SERVER;
        m_pid = -1;
        return;
    }
    const std::string listening = "listening on 127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = Log();
        if (const std::size_t at = log.find(listening); at != std::string::npos) {
            m_port = static_cast<unsigned short>(std::stoi(log.substr(at + listening.size())));
            return;
        }
        int status = 0;
        // With WNOHANG the call returns 0 while the child runs. Once it returns the pid, the child
        // is reaped and the number may be reused, so m_pid is cleared to keep the destructor from
        // signalling it.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            ADD_FAILURE() << "nalvo-server ended before listening:\n" << Log();
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "nalvo-server did not listen within 30 s:\n" << Log();
}

ServerProcess::~ServerProcess() {
    if (m_pid > 0) {
        Terminate();
    }
}

int ServerProcess::Terminate(std::chrono::milliseconds limit) {
    if (m_pid <= 0) {
        return -1;
    }
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // An exit gives its own code and a death by signal gives 128 plus the signal, as
            // shells report it: signal 11 becomes 139.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so the blocking waitpid can follow without a limit; it also reaps
    // the child.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    return -1;
}

std::string ServerProcess::Log() const {
    return testsupport::ReadFileBytes(m_log);
}

namespace {

void SetReadTimeout(tcp::socket& socket, std::chrono::milliseconds limit) {
    timeval tv{};
    // Splits the limit into whole seconds and the remaining microseconds, which must stay below a
    // million: 1500 ms becomes 1 s and 500000 us.
    tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

tcp::socket Connect(net::io_context& ioc, unsigned short port) {
    tcp::socket socket(ioc);
    // This overload throws when the connection is refused, so the callers don't get an error code
    // for it.
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    SetReadTimeout(socket, std::chrono::seconds(10));
    return socket;
}

} // namespace

std::vector<Response> Exchange(unsigned short port, const std::string& raw, std::size_t count,
                               bool halfClose) {
    std::vector<Response> out;
    net::io_context ioc;
    beast::error_code ec;
    tcp::socket socket = Connect(ioc, port);
    net::write(socket, net::buffer(raw), ec);
    if (halfClose) {
        socket.shutdown(tcp::socket::shutdown_send, ec);
    }
    // Kept outside the loop because one read may bring in the start of the next response, which
    // the next pass then needs.
    beast::flat_buffer buffer;
    for (std::size_t i = 0; i < count; ++i) {
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        parser.skip(false);
        http::read(socket, buffer, parser, ec);
        if (ec) {
            break;
        }
        Response response;
        response.ok = true;
        response.status = static_cast<int>(parser.get().result_int());
        for (const auto& field : parser.get()) {
            std::string name(field.name_string());
            for (char& c : name) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            response.headers[name] = std::string(field.value());
        }
        response.body = parser.get().body();
        out.push_back(std::move(response));
    }
    return out;
}

Response Get(unsigned short port, const std::string& target) {
    const auto responses =
        Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n", 1);
    return responses.empty() ? Response{} : responses.front();
}

bool ClosedWithin(unsigned short port, const std::string& raw, std::chrono::milliseconds limit,
                  std::string* received) {
    net::io_context ioc;
    beast::error_code ec;
    tcp::socket socket = Connect(ioc, port);
    SetReadTimeout(socket, limit);
    net::write(socket, net::buffer(raw), ec);
    char chunk[4096];
    for (;;) {
        const std::size_t n = socket.read_some(net::buffer(chunk), ec);
        if (received != nullptr) {
            received->append(chunk, n);
        }
        if (ec == net::error::eof || ec == net::error::connection_reset) {
            return true;
        }
        if (ec) {
            return false; // the read timed out: the connection is still open
        }
    }
}

} // namespace servertest
