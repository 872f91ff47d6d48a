/*
 * Turns the command line into a running server and takes it down again on a signal. RunProgram
 * checks every argument before it starts a thread, then blocks the stop signals, starts the log,
 * loads the cities and the web page, and joins the API, the metrics and the HTTP server through
 * callbacks. The main thread then only waits for a signal. Going down, whatever writes lines is
 * stopped before the log, so that the last lines keep their order. The small helpers above it
 * parse values and build log lines.
 */
#include "server/Program.h"

#include "server/Api.h"
#include "server/CityStore.h"
#include "server/HttpServer.h"
#include "server/LogWriter.h"
#include "server/Metrics.h"
#include "server/WebRoot.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <unistd.h>

namespace server {

namespace {

constexpr const char* kVersion = "nalvo-server 1.0.0.1";

// The defaults in this text are written by hand; they repeat those of Limits, HttpServer::Options
// and the first lines of RunProgram, and must be changed together with them.
constexpr const char* kUsage =
    "Usage: nalvo-server [--data DIR] [--web DIR] [--listen ADDRESS:PORT] [--threads N]\n"
    "\n"
    "Answers the questions of nalvo-cli over HTTP with JSON, for every city of the data\n"
    "folder, and serves the web page for phones at /.\n"
    "\n"
    "Options:\n"
    "  --data DIR          folder of the city route files (default: Data beside the\n"
    "                      program, or ../share/nalvo/Data for an installed program)\n"
    "  --web DIR           folder of the web page (default: web beside the program, or\n"
    "                      ../share/nalvo/web)\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8080, this machine only;\n"
    "                      [::1]:8080 for IPv6, 0.0.0.0:8080 for every interface; port 0\n"
    "                      picks a free one, printed on start)\n"
    "  --threads N         threads reading requests and computing and writing the\n"
    "                      answers (default: one per core it may run on)\n"
    "  --queue N           requests read and waiting for a thread before 503 (default\n"
    "                      1024)\n"
    "  --connections N     open connections before 503 (default 4096)\n"
    "  --budget-ms N       a request that waited this long is answered 503 (default 2000)\n"
    "  --timeout-ms N      time to receive a request or send an answer (default 15000)\n"
    "  --reload-ms N       how often the city files are looked at (default 2000; 0: never)\n"
    "  --max-walk METRES   the longest walk a plan may be asked for, 0-2000 (default 1000;\n"
    "                      the walk links are built for it when a city loads)\n"
    "  --help, --version\n"
    "\n"
    "Logs one line per request on stderr: time, method, target, status, microseconds.\n"
    "SIGTERM or SIGINT: stops accepting, finishes the requests in flight, exits 0.\n";

// Writes to stderr past the log, so once the log runs it has to be stopped first; otherwise this
// message could overtake lines still pending there.
void Fail(const std::string& message) {
    std::fprintf(stderr, "nalvo-server: %s\n", message.c_str());
}

// One line at once with one write, before the log is started or after it has stopped.
void WriteLine(const std::string& line) {
    WriteAll(STDERR_FILENO, line + "\n");
}

// The time of a log line, to the second. Each thread keeps the text of the last second it
// wrote: a busy server writes thousands of lines in each.
std::string_view Now() {
    // -1 differs from the current time, so a thread's first call formats the text. The view
    // returned points into this buffer and changes with a later call on the same thread: copy it
    // before then.
    thread_local std::time_t last = -1;
    thread_local char text[32] = {};
    const std::time_t t = std::time(nullptr);
    if (t != last) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
        last = t;
    }
    return text;
}

// "TIME METHOD TARGET STATUS MICROSECONDSus", built in a buffer each thread keeps.
std::string_view RequestLine(const LogEntry& entry) {
    // Clearing keeps the capacity, so after a few requests a thread builds its lines without
    // allocating. The view returned lasts until the same thread's next call.
    thread_local std::string line;
    char number[24];
    line.clear();
    line.append(Now()).append(" ").append(entry.method).append(" ").append(entry.target);
    line += ' ';
    // to_chars writes no terminating NUL; the pointer it returns marks the end of the digits. 24
    // characters hold any 64-bit number with its sign, which takes 20 at most.
    line.append(number, std::to_chars(number, number + sizeof number, entry.status).ptr);
    line += ' ';
    line.append(number, std::to_chars(number, number + sizeof number, entry.elapsed.count()).ptr);
    line += "us";
    return line;
}

// Takes the whole string as a decimal number within low and high, both included, or gives nothing.
// "12x" fails because parsing ends before the string does, "+5" and " 5" because from_chars
// accepts neither a plus nor a space, and a number too large for long long through ec.
std::optional<long long> Number(const std::string& s, long long low, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

// "127.0.0.1:8080", "[::1]:8080".
bool ParseListen(const std::string& text, std::string& address, std::uint16_t& port) {
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
    // splits into "[::1]" and 8080, and the brackets are then dropped. ":8080" is refused for want
    // of an address.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
        address = address.substr(1, address.size() - 2);
    }
    const auto value = Number(text.substr(colon + 1), 0, 65535);
    if (!value) {
        return false;
    }
    port = static_cast<std::uint16_t>(*value);
    // "[]:8080" gets this far with nothing between its brackets. On failure the output arguments
    // may already have been changed, so the caller must not go on with them.
    return !address.empty();
}

std::string DefaultFolder(const std::string& programFolder, const std::string& name) {
    // Not const: each is returned, and returned by move.
    std::string beside = programFolder + "/" + name;
    std::string installed = programFolder + "/../share/nalvo/" + name;
    std::error_code ec;
    // The installed folder is chosen only when it exists and the one beside the program does not.
    // With neither, the path beside the program is returned, and a later message names that one.
    // Passing `ec` makes a failed look count as "no folder" instead of throwing.
    if (!std::filesystem::is_directory(beside, ec) &&
        std::filesystem::is_directory(installed, ec)) {
        return installed;
    }
    return beside;
}

} // namespace

int RunProgram(const std::vector<std::string>& args, const std::string& programFolder) {
    std::optional<std::string> dataFolder;
    std::optional<std::string> webFolder;
    HttpServer::Options options;
    long long reloadMs = 2000;
    long long maxWalk = 1000;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts(kVersion);
            return 0;
        }
        // Every option but the help and version ones, handled above, takes a value, so a last
        // argument standing alone is an error whether its name is known or not. An option given
        // twice keeps its last value.
        if (i + 1 == args.size()) {
            Fail(arg.rfind("--", 0) == 0 ? "option '" + arg + "' needs a value (see --help)"
                                         : "unexpected argument '" + arg + "' (see --help)");
            return 2;
        }
        const std::string& value = args[++i];
        // Reports a bad value itself, with the option's name and range, so the branches below only
        // have to return 2.
        const auto number = [&](long long low, long long high) {
            const auto n = Number(value, low, high);
            if (!n) {
                std::string message = "option '" + arg + "' needs a whole number from ";
                message.append(std::to_string(low)).append(" to ").append(std::to_string(high));
                message.append(": '").append(value).append("'");
                Fail(message);
            }
            return n;
        };
        std::optional<long long> n;
        if (arg == "--data") {
            dataFolder = value;
        } else if (arg == "--web") {
            webFolder = value;
        } else if (arg == "--listen") {
            if (!ParseListen(value, options.address, options.port)) {
                Fail("--listen needs ADDRESS:PORT, e.g. 127.0.0.1:8080: '" + value + "'");
                return 2;
            }
        } else if (arg == "--threads") {
            if (!(n = number(1, 1024))) {
                return 2;
            }
            options.workers = static_cast<unsigned>(*n);
        } else if (arg == "--queue") {
            if (!(n = number(1, 1000000))) {
                return 2;
            }
            options.limits.queue = static_cast<std::size_t>(*n);
        } else if (arg == "--connections") {
            if (!(n = number(1, 1000000))) {
                return 2;
            }
            options.limits.connections = static_cast<std::size_t>(*n);
        } else if (arg == "--budget-ms") {
            if (!(n = number(1, 3600000))) {
                return 2;
            }
            options.limits.budget = std::chrono::milliseconds(*n);
        } else if (arg == "--timeout-ms") {
            if (!(n = number(1, 3600000))) {
                return 2;
            }
            options.limits.readTimeout = std::chrono::milliseconds(*n);
            options.limits.writeTimeout = std::chrono::milliseconds(*n);
        } else if (arg == "--max-walk") {
            if (!(n = number(0, 2000))) {
                return 2;
            }
            maxWalk = *n;
        } else if (arg == "--reload-ms") {
            if (!(n = number(0, 3600000))) {
                return 2;
            }
            reloadMs = *n;
        } else {
            Fail("unknown option '" + arg + "' (see --help)");
            return 2;
        }
    }

    const std::string data = dataFolder ? *dataFolder : DefaultFolder(programFolder, "Data");
    const std::string web = webFolder ? *webFolder : DefaultFolder(programFolder, "web");

    // The signals are taken by sigwait below, so every thread started from here on leaves them
    // blocked. A peer that closes early must not kill the process either.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Every line from here on goes through the log, in order: the requests' lines are written
    // in batches after their answers went out, the others as soon as the log's thread can.
    LogWriter log(STDERR_FILENO);
    const auto note = [&log](const std::string& text) {
        log.Line(std::string(Now()) + " " + text);
    };
    CityStore cities(data, note, static_cast<int>(maxWalk));
    // On failure the log is stopped first: the notes made while loading are then written before
    // the final message.
    if (!cities.LoadAll()) {
        log.Stop();
        Fail("cannot read the data folder '" + data + "'");
        return 2;
    }
    WebRoot webRoot;
    std::vector<std::string> skipped;
    // Unlike the city data, the web page is optional: the program notes its absence and goes on.
    if (!webRoot.Load(web, skipped)) {
        note("no web page: cannot read '" + web + "' (the API still answers)");
    }
    for (const std::string& file : skipped) {
        note("web: skipped " + file);
    }

    Metrics metrics;
    // The API reads the server's gauges and the server calls the API, so one must exist before the
    // other. The callback holds this pointer by reference and reports zeros until it is set, which
    // happens before Start, hence before a request can arrive.
    HttpServer* running = nullptr;
    Api api(cities, webRoot, metrics,
            [&running] { return running != nullptr ? running->Gauges() : ServerGauges{}; });
    // Declared after what its callbacks refer to: locals are destroyed in reverse order, so the
    // server goes before the API, the metrics and the log.
    HttpServer http(
        options, [&api](const Request& request) { return api.Handle(request); },
        [&metrics, &log](const LogEntry& entry) {
            metrics.Record(entry.label, entry.status, entry.elapsed);
            // Line copies or writes the text before it returns, so handing it a view of the
            // thread's buffer is enough.
            log.Line(RequestLine(entry));
        });
    running = &http;
    try {
        http.Start();
    } catch (const std::exception& e) {
        log.Stop();
        Fail(e.what());
        return 2;
    }
    // Comes after Start, so a program that cannot listen leaves without having started the watch;
    // 0 turns it off.
    if (reloadMs > 0) {
        cities.StartWatching(std::chrono::milliseconds(reloadMs));
    }
    // Only chooses the wording of the line below; the server binds to the address as given.
    const bool loopback = options.address.rfind("127.", 0) == 0 || options.address == "::1" ||
                          options.address == "localhost";
    // Puts back the brackets that ParseListen removed, so "::1" shows as "[::1]:8080". The port is
    // asked of the server because the option may have been 0.
    note("listening on " +
         (options.address.find(':') != std::string::npos ? "[" + options.address + "]"
                                                         : options.address) +
         ":" + std::to_string(http.Port()) + " (" +
         std::to_string(cities.Snapshot()->cities.size()) + " cities" +
         (loopback ? ", this machine only)" : ")"));

    int signal = 0;
    // A signal sent while the cities were still loading has stayed pending, since it was blocked,
    // and is taken here at once.
    sigwait(&stopSignals, &signal);
    note("stopping (signal " + std::to_string(signal) + ")");
    cities.StopWatching();
    // Joins the server's threads, after which no callback can use the log, the API or the metrics.
    http.Stop();
    // Every request has been answered and logged: its line is written before the last one.
    log.Stop();
    WriteLine(std::string(Now()) + " stopped");
    return 0;
}

} // namespace server
