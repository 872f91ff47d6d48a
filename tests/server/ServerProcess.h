#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

namespace servertest {

// nalvo-server started for a test on 127.0.0.1 and a free port, its log in a file.
class ServerProcess {
public:
    // Starts the program with `args` (beside --listen 127.0.0.1:0) and waits until it listens.
    ServerProcess(const std::vector<std::string>& args, const std::filesystem::path& scratch);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Running() const { return m_port != 0; }
    unsigned short Port() const { return m_port; }
    // Sends SIGTERM and waits (at most `limit`) for the exit; the exit status, or -1 when it
    // did not end in time (it is then killed).
    int Terminate(std::chrono::milliseconds limit = std::chrono::seconds(20));
    std::string Log() const;

private:
    pid_t m_pid = -1;
    unsigned short m_port = 0;
    std::filesystem::path m_log;
};

struct Response {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    bool ok = false; // a whole response was read
};

// Sends `raw` on a new connection and reads `count` responses (Beast parses them); stops early
// when the server closes. Reads wait at most 10 s.
std::vector<Response> Exchange(unsigned short port, const std::string& raw, std::size_t count,
                               bool halfClose = false);

// One GET with "Connection: close".
Response Get(unsigned short port, const std::string& target);

// Whether the server closes the connection within `limit` after `raw` was sent (it reads
// whatever the server sends and waits for the end).
bool ClosedWithin(unsigned short port, const std::string& raw, std::chrono::milliseconds limit,
                  std::string* received = nullptr);

} // namespace servertest
