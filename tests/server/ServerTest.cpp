// nalvo-server as a client sees it: started on 127.0.0.1 and a free port, asked over HTTP.
// Its answers are compared with nalvo-cli's for the same questions on the bundled cities.
#include "testing/TestSupport.h"
#include "tests/server/ServerProcess.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

using nlohmann::json;
using servertest::ClosedWithin;
using servertest::Exchange;
using servertest::Get;
using servertest::Response;
using servertest::ServerProcess;
using testsupport::CaseName;
using testsupport::TempDir;

namespace {

// City names as they stand in request paths and after --city. The number of cities is checked
// against the server's own list.
const std::vector<std::string> kCities = {"CanTho", "HaNoi", "HaiPhong"};

// The server of the bundled cities, shared by the tests that only ask.
class Server : public ::testing::Test {
protected:
    // Runs once for each suite using this fixture. The folder is made before the server, whose log
    // goes into it, and is deleted after the server has been stopped.
    static void SetUpTestSuite() {
        s_scratch = new TempDir();
        s_server = new ServerProcess({"--data", NALVO_DATA_DIR, "--web", NALVO_WEB_DIR, "--threads",
                                      "4", "--reload-ms", "0"},
                                     s_scratch->Path());
    }
    static void TearDownTestSuite() {
        delete s_server;
        delete s_scratch;
    }
    // A failed assertion here makes gtest skip the test body, so the tests don't send requests to
    // port 0.
    void SetUp() override { ASSERT_TRUE(s_server->Running()); }

    static unsigned short Port() { return s_server->Port(); }

    // Asks for a target and checks status and content type before parsing. The checks are EXPECTs,
    // so the caller still gets a value after a mismatch. Text that isn't JSON gives a discarded
    // value instead of an exception.
    static json GetJson(const std::string& target, int status = 200) {
        const Response r = Get(Port(), target);
        EXPECT_EQ(r.status, status) << target << "\n" << r.body;
        EXPECT_EQ(r.headers.count("content-type") ? r.headers.at("content-type") : "",
                  "application/json; charset=utf-8")
            << target;
        return json::parse(r.body, nullptr, false);
    }

    // What nalvo-cli prints for the same question.
    static testsupport::ProgramResult Cli(const std::string& city,
                                          const std::vector<std::string>& command) {
        // Each call has a folder of its own, which lives until the program has ended and its
        // result is returned.
        TempDir scratch;
        std::vector<std::string> args = {"--data", NALVO_DATA_DIR, "--city", city};
        args.insert(args.end(), command.begin(), command.end());
        return testsupport::RunProgram(NALVO_CLI, args, scratch.Path());
    }

    static inline TempDir* s_scratch = nullptr;
    static inline ServerProcess* s_server = nullptr;
};

// An answer text as nalvo-cli writes it: "\r\n" as "\n", ended by "\n" unless empty.
std::string AsCliPrints(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a carriage return just before a newline and keeps a lone one: "a\r\nb" becomes
        // "a\nb" here and "a\nb\n" at the end.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    if (!out.empty() && out.back() != '\n') {
        out += '\n';
    }
    return out;
}

// Percent-encodes a query value byte by byte, so UTF-8 text needs no special case: a blank becomes
// %20, and the two bytes of "Đ" become %C4%90. Letters, digits, '-', '_' and '.' stay as they are.
std::string Encode(const std::string& value) {
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : value) {
        // A plain char may be negative for bytes from 0x80 up, which isalnum does not accept and
        // which would give a wrong index into kHex.
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '_' || c == '.') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// Joins the file names one to a line in the order of the answer, so the comparison with the
// command line covers the order too, not just the set of names.
TEST_F(Server, CitiesAreTheFilesOfTheDataFolder) {
    const json answer = GetJson("/api/cities");
    std::string files;
    for (const json& city : answer["cities"]) {
        files += city["file"].get<std::string>() + "\n";
        EXPECT_EQ(city["name"].get<std::string>() + ".txt", city["file"].get<std::string>());
    }
    TempDir scratch;
    const auto cli =
        testsupport::RunProgram(NALVO_CLI, {"--data", NALVO_DATA_DIR, "cities"}, scratch.Path());
    EXPECT_EQ(files, cli.out);
    EXPECT_EQ(answer["cities"].size(), kCities.size());
}

// Every stop, route, route text, serving text, and a spread of trips, for every bundled city,
// equal to what nalvo-cli answers.
TEST_F(Server, EveryEndpointAnswersAsTheCommandLineDoes) {
    for (const std::string& city : kCities) {
        SCOPED_TRACE(city);
        // Rebuilds the command line's listing from the JSON, a number, a tab and a name on each
        // line, and keeps the names for the samples below.
        const json stops = GetJson("/api/" + city + "/stops")["stops"];
        std::string listed;
        std::vector<std::string> names;
        for (const json& stop : stops) {
            listed += std::to_string(stop["number"].get<int>()) + "\t" +
                      stop["name"].get<std::string>() + "\n";
            names.push_back(stop["name"].get<std::string>());
        }
        EXPECT_EQ(listed, Cli(city, {"stops"}).out);
        // Stops here on a short table: the loops below take remainders by names.size(), which must
        // not be zero.
        ASSERT_GT(names.size(), 10u);

        const json routes = GetJson("/api/" + city + "/routes")["routes"];
        std::string entries;
        for (const json& route : routes) {
            entries += route["text"].get<std::string>() + "\n";
            const std::string number = std::to_string(route["number"].get<int>());
            // The single route is asked for by the number the listing gave, so this also checks
            // that the two endpoints agree: its entry has to be the listing's text.
            const json one = GetJson("/api/" + city + "/route/" + number);
            EXPECT_EQ(AsCliPrints(one["text"].get<std::string>()), Cli(city, {"route", number}).out)
                << number;
            EXPECT_EQ(one["entry"], route["text"]);
            // An assertion, since the next line reads the first element.
            ASSERT_GE(one["lines"].size(), 1u);
            EXPECT_EQ(one["lines"][0]["direction"], "Chiều đi");
        }
        EXPECT_EQ(entries, Cli(city, {"routes"}).out);

        // Takes the stops 0, 7, 14 and so on. Every pass costs a request and a run of nalvo-cli.
        for (std::size_t i = 0; i < names.size(); i += 7) {
            const json serving = GetJson("/api/" + city + "/serving?stop=" + Encode(names[i]));
            EXPECT_EQ(serving["stop"], names[i]);
            EXPECT_EQ(AsCliPrints(serving["text"].get<std::string>()),
                      Cli(city, {"serving", names[i]}).out)
                << names[i];
            // The serving text has to be the route numbers joined by commas without blanks, so the
            // array 1, 5, 12 goes with "1,5,12". No routes give an empty text on both sides.
            std::string joined;
            for (const json& n : serving["routes"]) {
                if (!joined.empty()) {
                    joined += ',';
                }
                joined += std::to_string(n.get<int>());
            }
            EXPECT_EQ(joined, serving["text"]);
        }

        // Pairs spread over the table, the same stop twice among them.
        for (std::size_t i = 0; i < names.size(); i += 11) {
            // The factor and offset spread the second stop over the table, and the remainder keeps
            // it in range: with 100 names, i = 11 gives (77 + 3) % 100 = 80. The second value, i
            // itself, asks for a trip from a stop to the same stop.
            for (const std::size_t j : {(i * 7 + 3) % names.size(), i}) {
                const json trip = GetJson("/api/" + city + "/trip?from=" + Encode(names[i]) +
                                          "&to=" + Encode(names[j]));
                const auto cli = Cli(city, {"trip", names[i], names[j]});
                EXPECT_EQ(AsCliPrints(trip["text"].get<std::string>()), cli.out)
                    << names[i] << " -> " << names[j];
                const std::string kind = trip["kind"];
                // Both sides must agree on failure: the kind is "none" exactly when nalvo-cli
                // exits with 1.
                EXPECT_EQ(kind == "none", cli.status == 1);
                for (const json& option : trip["trips"]) {
                    const json& rides = option["rides"];
                    // A direct trip is one ride, and a trip of another kind has two. The assertion
                    // comes before front() and back(), which need a ride to be there.
                    ASSERT_EQ(rides.size(), kind == "direct" ? 1u : 2u);
                    EXPECT_EQ(rides.front()["from"], names[i]);
                    EXPECT_EQ(rides.back()["to"], names[j]);
                    // The stops of a ride include the one where it is boarded, in first place.
                    EXPECT_EQ(rides.front()["stops"].front(), names[i]);
                }
            }
        }
    }
}

// The planner's options, the same JSON as nalvo-cli plan --json, for pairs over every city and
// the limits a request may set.
TEST_F(Server, PlansAsTheCommandLineDoes) {
    for (const std::string& city : kCities) {
        SCOPED_TRACE(city);
        std::vector<std::string> names;
        const json stops = GetJson("/api/" + city + "/stops");
        for (const json& stop : stops["stops"]) {
            names.push_back(stop["name"].get<std::string>());
        }
        // Counts the answers with options. Without it the test would also pass if the server and
        // the command line both found nothing for every pair.
        int answered = 0;
        for (std::size_t i = 0; i < names.size(); i += 13) {
            const std::string& from = names[i];
            // Picks the partner by arithmetic so that the pairs are the same on every run: with
            // 100 names, i = 13 goes to (65 + 7) % 100 = 72.
            const std::string& to = names[(i * 5 + 7) % names.size()];
            for (const char* changes : {"0", "3"}) {
                const std::string query = "/api/" + city + "/plan?from=" + Encode(from) +
                                          "&to=" + Encode(to) + "&max_changes=" + changes +
                                          "&walk=400";
                const Response r = Get(Port(), query);
                ASSERT_EQ(r.status, 200) << query << "\n" << r.body;
                const auto cli = Cli(
                    city, {"plan", from, to, "--max-changes", changes, "--walk", "400", "--json"});
                // Compares the text and not the parsed values, so the order of keys and the way
                // numbers are written count as well. The command line adds the final newline.
                EXPECT_EQ(r.body + "\n", cli.out) << query;
                const json plan = json::parse(r.body);
                // An empty list of options is still a 200 from the server, while nalvo-cli says
                // the same with exit status 1.
                EXPECT_EQ(plan["options"].empty(), cli.status == 1);
                answered += plan["options"].empty() ? 0 : 1;
            }
        }
        EXPECT_GT(answered, 0);
    }
    // The defaults are the command line's: three changes, walks of 400 m.
    const Response plain = Get(Port(), "/api/HaNoi/plan?from=Ba+La&to=Long+Bi%C3%AAn");
    ASSERT_EQ(plain.status, 200);
    // In the query "+" stands for a blank and %C3%AA for the UTF-8 bytes of "ê", so both sides are
    // asked about the same two stops. The command line gets no limits here, which compares the
    // defaults.
    EXPECT_EQ(plain.body + "\n", Cli("HaNoi", {"plan", "Ba La", "Long Biên", "--json"}).out);
    // Values out of range, not a number or empty are refused; they are not clamped, and an empty
    // one does not fall back to the default.
    for (const char* bad : {"max_changes=11", "max_changes=-1", "walk=1001", "walk=x", "walk="}) {
        EXPECT_EQ(
            Get(Port(), std::string("/api/HaNoi/plan?from=Ba+La&to=Long+Bi%C3%AAn&") + bad).status,
            400)
            << bad;
    }
    // A missing parameter makes the request itself wrong, 400, while a well-formed name that fits
    // no stop is 404.
    EXPECT_EQ(Get(Port(), "/api/HaNoi/plan?from=Ba+La").status, 400);
    EXPECT_EQ(Get(Port(), "/api/HaNoi/plan?from=Ba+La&to=Zzzqx").status, 404);
    const json cities = GetJson("/api/cities");
    EXPECT_TRUE(cities["cities"][0]["planner"].get<bool>());
}

TEST_F(Server, FindRanksAsTheCommandLineDoes) {
    for (const std::string& city : kCities) {
        // Mixes words typed without accents, one with them, and letters meant to be compared even
        // if they match little.
        for (const std::string typed : {"ben xe", "cho", "ga", "Đại học", "zzz"}) {
            const json answer =
                GetJson("/api/" + city + "/find?limit=1000&q=" + Encode(std::string(typed)));
            // Lines are joined in the order of the answer, so a different ranking fails even when
            // the same stops are found.
            std::string listed;
            for (const json& m : answer["matches"]) {
                listed += std::to_string(m["number"].get<int>()) + "\t" +
                          m["name"].get<std::string>() + "\n";
            }
            EXPECT_EQ(listed, Cli(city, {"find", typed}).out) << city << " " << typed;
            // The total counts all matches, so its being equal to the size of the list shows that
            // the limit of 1000 cut nothing off.
            EXPECT_EQ(answer["total"].get<std::size_t>(), answer["matches"].size());
        }
    }
    // The default is a handful, for suggestions; the total says how many there were.
    const json few = GetJson("/api/HaNoi/find?q=d");
    // Without a limit ten matches come back, and a total above ten shows that the list was really
    // cut.
    EXPECT_EQ(few["matches"].size(), 10u);
    EXPECT_GT(few["total"].get<int>(), 10);
}

// A name typed loosely stands for the one stop it matches best, as on the command line.
TEST_F(Server, StopsAreReadAsTheCommandLineReadsThem) {
    // Typed without accents or capitals; the answer carries the stop's full name, not the text
    // that was typed.
    const json trip = GetJson("/api/HaNoi/trip?from=ben+xe+gia+lam&to=ba+la");
    EXPECT_EQ(trip["from"], "Bến xe Gia Lâm");
    EXPECT_EQ(trip["to"], "Ba La");
    EXPECT_EQ(AsCliPrints(trip["text"]), Cli("HaNoi", {"trip", "ben xe gia lam", "ba la"}).out);

    // Several stops matching as well are a choice; a lone loose match is a guess to confirm.
    const json unsure = GetJson("/api/HaNoi/serving?stop=ben+xe", 404);
    // The message gives the number of candidates, so it is built from the list itself and the two
    // cannot disagree unnoticed.
    EXPECT_GT(unsure["candidates"].size(), 1u);
    EXPECT_EQ(unsure["error"], "có " + std::to_string(unsure["candidates"].size()) +
                                   " trạm hợp với 'ben xe' như nhau, xin chọn một");
    // "gia lam" is just a part of the name, so unlike "ben xe gia lam" above it is not taken for
    // the stop. The answer is a 404 with that stop as its one candidate.
    const json guess = GetJson("/api/HaNoi/serving?stop=gia+lam", 404);
    EXPECT_EQ(guess["candidates"], json::array({"Bến xe Gia Lâm"}));
    EXPECT_EQ(guess["error"], "không có trạm nào tên đúng là 'gia lam', có phải ý bạn là");
}

TEST_F(Server, HealthAndMetrics) {
    // These requests come first so that the metrics have something to show: the counters looked
    // for below belong to the endpoints asked here.
    EXPECT_EQ(GetJson("/healthz")["status"], "ok");
    GetJson("/api/HaNoi/routes");
    GetJson("/api/Nowhere/routes", 404);
    const Response metrics = Get(Port(), "/metrics");
    ASSERT_EQ(metrics.status, 200);
    EXPECT_EQ(metrics.headers.at("content-type"), "text/plain; version=0.0.4; charset=utf-8");
    const std::string& m = metrics.body;
    EXPECT_NE(m.find("# TYPE nalvo_http_requests_total counter"), std::string::npos);
    // Ends before the value, because the server is shared and the count depends on which tests ran
    // earlier.
    EXPECT_NE(m.find("nalvo_http_requests_total{endpoint=\"routes\",status=\"200\"}"),
              std::string::npos);
    // The request for an unknown city is counted under "not_found", although its path ends in
    // "routes".
    EXPECT_NE(m.find("nalvo_http_requests_total{endpoint=\"not_found\",status=\"404\"}"),
              std::string::npos);
    EXPECT_NE(m.find("nalvo_cities_loaded 3"), std::string::npos);
    // Each histogram's +Inf bucket is its count.
    const std::string bucket = "nalvo_http_request_duration_seconds_bucket{endpoint=\"";
    const std::string infinite = "\",le=\"+Inf\"} ";
    int histograms = 0;
    // Visits each bucket line; starting the next search at at + 1 keeps it from finding the same
    // place again. Buckets with another bound than +Inf are skipped.
    for (std::size_t at = m.find(bucket); at != std::string::npos; at = m.find(bucket, at + 1)) {
        const std::size_t nameEnd = m.find('"', at + bucket.size());
        if (m.compare(nameEnd, infinite.size(), infinite) != 0) {
            continue;
        }
        // From a line ending in {endpoint="routes",le="+Inf"} 4 this takes the name "routes" and
        // the value "4", then looks for the count line of "routes" with 4. The newline after the
        // value keeps 4 from matching 41.
        const std::string name = m.substr(at + bucket.size(), nameEnd - at - bucket.size());
        const std::size_t countAt = nameEnd + infinite.size();
        const std::string value = m.substr(countAt, m.find('\n', countAt) - countAt);
        const std::string count =
            "nalvo_http_request_duration_seconds_count{endpoint=\"" + name + "\"} " + value + "\n";
        EXPECT_NE(m.find(count), std::string::npos) << count;
        ++histograms;
    }
    // Shows that the loop compared something; with no histograms at all it would pass without a
    // check.
    EXPECT_GE(histograms, 2);
}

TEST_F(Server, ThePageAndItsFilesAreServed) {
    const Response page = Get(Port(), "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.headers.at("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("<html lang=\"vi\">"), std::string::npos);
    // Looks for one directive inside the header, so others may stand beside it.
    EXPECT_NE(page.headers.at("content-security-policy").find("default-src 'self'"),
              std::string::npos);
    const Response script = Get(Port(), "/app.js");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.headers.at("content-type"), "text/javascript; charset=utf-8");
    // The script has to arrive byte for byte as it lies in the web folder.
    EXPECT_EQ(script.body, testsupport::ReadFileBytes(std::string(NALVO_WEB_DIR) + "/app.js"));
}

// ---- Errors: a JSON {"error": ...} with the status that says what was wrong ----

struct ErrorCase {
    const char* name;
    // A std::string and not a pointer, because one of the cases builds its target when the table
    // is made.
    std::string target;
    int status;
};

// A suite of its own in gtest's eyes, so the inherited set-up starts another server for it. The
// static pointers are shared with the Server suite, which works because suites run one after the
// other.
class ServerErrors : public Server, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ServerErrors, AnswerWithTheStatusAndAMessage) {
    const ErrorCase& c = GetParam();
    const Response r = Get(Port(), c.target);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(r.headers.count("content-type") ? r.headers.at("content-type") : "",
              "application/json; charset=utf-8");
    const json body = json::parse(r.body, nullptr, false);
    // Text that could not be parsed is not an object either, so broken JSON ends the test here,
    // before the message is read.
    ASSERT_TRUE(body.is_object()) << r.body;
    EXPECT_TRUE(body["error"].is_string());
    EXPECT_FALSE(body["error"].get<std::string>().empty());
}

// Malformed requests get 400 and well-formed ones that lead nowhere get 404. Among the first,
// %C0%AF is an overlong form of "/", %ED%A0%80 an encoded surrogate, 99999999999 more than a
// 32-bit int holds, and 1025 letters one byte over 1 KiB. Paths that climb with "..", plain or
// written with %2e, %2f or %5c, are answered like a page that isn't there.
INSTANTIATE_TEST_SUITE_P(
    Targets, ServerErrors,
    ::testing::Values(ErrorCase{"UnknownCity", "/api/Nowhere/stops", 404},
                      ErrorCase{"CityOfDotDot", "/api/%2e%2e/stops", 404},
                      ErrorCase{"UnknownRoute", "/api/HaNoi/route/99999", 404},
                      ErrorCase{"RouteNotANumber", "/api/HaNoi/route/5a", 400},
                      ErrorCase{"RouteBeyondInt", "/api/HaNoi/route/99999999999", 400},
                      ErrorCase{"UnknownStop", "/api/HaNoi/serving?stop=Zzzqx", 404},
                      ErrorCase{"AmbiguousStop", "/api/HaNoi/trip?from=ben+xe&to=Ba+La", 404},
                      ErrorCase{"MissingStop", "/api/HaNoi/serving", 400},
                      ErrorCase{"MissingTo", "/api/HaNoi/trip?from=Ba+La", 400},
                      ErrorCase{"InvalidUtf8", "/api/HaNoi/trip?from=%FF%FE&to=Ba+La", 400},
                      ErrorCase{"OverlongUtf8", "/api/HaNoi/find?q=%C0%AF", 400},
                      ErrorCase{"EncodedSurrogate", "/api/HaNoi/find?q=%ED%A0%80", 400},
                      ErrorCase{"EncodedNul", "/api/HaNoi/find?q=a%00b", 400},
                      ErrorCase{"NulInPath", "/app.js%00.html", 400},
                      ErrorCase{"BadEscape", "/api/HaNoi/find?q=%zz", 400},
                      ErrorCase{"CutEscape", "/api/HaNoi/find?q=%4", 400},
                      ErrorCase{"ValueOverOneKiB", "/api/HaNoi/find?q=" + std::string(1025, 'a'),
                                400},
                      ErrorCase{"ParameterTwice", "/api/HaNoi/find?q=a&q=b", 400},
                      ErrorCase{"UnknownParameter", "/api/HaNoi/find?q=a&from=b", 400},
                      ErrorCase{"LimitZero", "/api/HaNoi/find?q=a&limit=0", 400},
                      ErrorCase{"LimitHuge", "/api/HaNoi/find?q=a&limit=1000000", 400},
                      ErrorCase{"EncodedDotDot", "/%2e%2e/%2e%2e/etc/passwd", 404},
                      ErrorCase{"PlainDotDot", "/../../etc/passwd", 404},
                      ErrorCase{"DotDotInside", "/x/../index.html", 404},
                      ErrorCase{"EncodedSlash", "/..%2f..%2fetc%2fpasswd", 404},
                      ErrorCase{"Backslashes", "/..%5c..%5cetc%5cpasswd", 404},
                      ErrorCase{"DotFile", "/.copied", 404},
                      ErrorCase{"NoSuchPage", "/nothing.html", 404},
                      ErrorCase{"ApiAlone", "/api", 404}, ErrorCase{"CityAlone", "/api/HaNoi", 404},
                      ErrorCase{"ExtraSegment", "/api/HaNoi/stops/more", 404},
                      ErrorCase{"NotOriginForm", "http://example.invalid/", 400}),
    CaseName());

// ---- The protocol, with raw bytes ----

TEST_F(Server, RefusesWhatItDoesNotAccept) {
    const auto post = Exchange(Port(), "POST /api/cities HTTP/1.1\r\nHost: t\r\n\r\n", 1);
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0].status, 405);
    // A 405 has to name the methods that are allowed.
    EXPECT_EQ(post[0].headers.at("allow"), "GET, HEAD");

    // A GET with a body is refused with 413 even though the body is just five bytes.
    const auto body = Exchange(
        Port(), "GET /api/cities HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\n\r\nhello", 1);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0].status, 413);

    // The same body sent in chunks carries no Content-Length, so the server has to recognise it by
    // Transfer-Encoding.
    const auto chunked = Exchange(Port(),
                                  "GET /api/cities HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: "
                                  "chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
                                  1);
    ASSERT_EQ(chunked.size(), 1u);
    EXPECT_EQ(chunked[0].status, 413);

    const auto garbage = Exchange(Port(), "HELLO THERE\r\n\r\n", 1);
    ASSERT_EQ(garbage.size(), 1u);
    EXPECT_EQ(garbage[0].status, 400);
}

TEST_F(Server, LongLinesAndHeadersAreRefused) {
    // A 100 KB query: the request line is over 8 KiB.
    const auto query = Exchange(
        Port(), "GET /api/HaNoi/find?q=" + std::string(100 * 1024, 'a') + " HTTP/1.1\r\n\r\n", 1);
    // The assertion also shows that the client gets an answer to read, and not merely a closed
    // connection.
    ASSERT_EQ(query.size(), 1u);
    EXPECT_EQ(query[0].status, 414);
    // Just over 8 KiB, within the header limit.
    const auto line =
        Exchange(Port(), "GET /" + std::string(8200, 'a') + " HTTP/1.1\r\nHost: t\r\n\r\n", 1);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].status, 414);

    // Many tiny headers instead of one big one: 10000 lines from "X-H0: v" to "X-H9999: v" come to
    // about 119 KB.
    std::string many = "GET /healthz HTTP/1.1\r\nHost: t\r\n";
    for (int i = 0; i < 10000; ++i) {
        many += "X-H";
        many += std::to_string(i);
        many += ": v\r\n";
    }
    const auto headers = Exchange(Port(), many + "\r\n", 1);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].status, 431);
    // 17 KiB in one header, under the combined limit the parser enforces.
    const auto big = Exchange(
        Port(), "GET /healthz HTTP/1.1\r\nX-Big: " + std::string(17 * 1024, 'b') + "\r\n\r\n", 1);
    ASSERT_EQ(big.size(), 1u);
    // The request line is short here, so the status is 431 for the headers and not 414 for the
    // line.
    EXPECT_EQ(big[0].status, 431);
}

TEST_F(Server, PipelinedRequestsAreAnsweredInOrder) {
    // Four requests go out in one write but five responses are asked for: the last request closes
    // the connection, so a stray fifth answer would be noticed. The 404 in second place must not
    // end the connection, and the different bodies show the order.
    const auto responses =
        Exchange(Port(),
                 "GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n"
                 "GET /api/Nowhere/stops HTTP/1.1\r\nHost: t\r\n\r\n"
                 "GET /api/HaNoi/route/1 HTTP/1.1\r\nHost: t\r\n\r\n"
                 "GET /api/cities HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
                 5);
    ASSERT_EQ(responses.size(), 4u);
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_NE(responses[0].body.find("\"status\":\"ok\""), std::string::npos);
    EXPECT_EQ(responses[1].status, 404);
    EXPECT_EQ(responses[2].status, 200);
    EXPECT_NE(responses[2].body.find("\"number\":1"), std::string::npos);
    EXPECT_EQ(responses[3].status, 200);
    EXPECT_NE(responses[3].body.find("\"cities\""), std::string::npos);
    EXPECT_EQ(responses[3].headers.at("connection"), "close");
}

TEST_F(Server, AHalfClosedClientStillGetsItsAnswer) {
    const auto responses =
        Exchange(Port(), "GET /api/HaNoi/routes HTTP/1.1\r\nHost: t\r\n\r\n", 2, true);
    ASSERT_EQ(responses.size(), 1u); // the answer, then the end of the connection
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_NE(responses[0].body.find("\"routes\""), std::string::npos);
}

TEST_F(Server, HeadGivesTheLengthWithoutTheBody) {
    const Response get = Get(Port(), "/api/cities");
    std::string raw;
    // Reads raw bytes, because the parser in Exchange would wait for the body that Content-Length
    // announces and HEAD leaves out.
    ASSERT_TRUE(ClosedWithin(Port(),
                             "HEAD /api/cities HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n",
                             std::chrono::seconds(10), &raw));
    // rfind with position 0 can match at the start alone, so this asks whether the text begins
    // with the status line.
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("Content-Length: " + std::to_string(get.body.size()) + "\r\n"),
              std::string::npos);
    // Whatever follows the blank line after the headers would be a body, and there must be none.
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), "");
}

TEST_F(Server, KeepsTheConnectionForTheNextRequest) {
    const auto responses = Exchange(Port(), "GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n", 1);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].headers.count("connection"), 0u); // HTTP/1.1: kept alive
    // HTTP/1.0 without keep-alive: closed after the answer.
    std::string raw;
    EXPECT_TRUE(
        ClosedWithin(Port(), "GET /healthz HTTP/1.0\r\n\r\n", std::chrono::seconds(10), &raw));
    // The request was HTTP/1.0, yet the status line says HTTP/1.1; the close is announced in a
    // header as well as carried out.
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("Connection: close\r\n"), std::string::npos) << raw;
}

// Whether a line of the log reads "TIME " + `middle` + "MICROSECONDSus".
bool HasLogLine(const std::string& log, const std::string& middle) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // The text before the first blank is taken for the time and not checked any further.
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || line.compare(blank + 1, middle.size(), middle) != 0) {
            continue;
        }
        const std::string tail = line.substr(blank + 1 + middle.size());
        // The tail must be digits and then "us": in "153us" the first character that is no digit
        // is at 3, which is the length 5 minus 2. A bare "us" fails on its length.
        if (tail.size() > 2 && tail.compare(tail.size() - 2, 2, "us") == 0 &&
            tail.find_first_not_of("0123456789") == tail.size() - 2) {
            return true;
        }
    }
    return false;
}

TEST_F(Server, LogsOneLinePerRequest) {
    // %0D%0A is an encoded line break. The parameter x is not one the endpoint knows, so the log
    // line expected below has status 400.
    Get(Port(), "/api/HaNoi/route/1?x=%0D%0Aforged");
    Get(Port(), "/api/HaiPhong/routes");
    // The log is written apart from the answer, so a line may not be in the file yet when Get
    // returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string log = s_server->Log();
    EXPECT_TRUE(HasLogLine(log, "GET /api/HaiPhong/routes 200 ")) << log;
    // Control characters of a target never reach the log as such.
    EXPECT_TRUE(HasLogLine(log, "GET /api/HaNoi/route/1?x=%0D%0Aforged 400 ")) << log;
    // Had the line break been decoded into the log, "forged" would begin a line of its own.
    EXPECT_EQ(log.find("\nforged"), std::string::npos);
}

// ---- Servers of their own: limits, slow clients, stopping, reloading ----

TEST(ServerLimits, SlowAndSilentClientsAreCut) {
    // Declared before the server so that it is destroyed after it: the process is stopped before
    // its log folder goes. The other tests with a server of their own keep the same order.
    TempDir scratch;
    ServerProcess server({"--data", NALVO_DATA_DIR, "--web", NALVO_WEB_DIR, "--timeout-ms", "300",
                          "--reload-ms", "0"},
                         scratch.Path());
    ASSERT_TRUE(server.Running());
    // A request that never ends its headers.
    EXPECT_TRUE(ClosedWithin(server.Port(), "GET / HTTP/1.1\r\nHost: t\r\nX-A: b",
                             std::chrono::seconds(5)));
    // A connection that says nothing.
    EXPECT_TRUE(ClosedWithin(server.Port(), "", std::chrono::seconds(5)));
    // Still answering the others.
    EXPECT_EQ(Get(server.Port(), "/healthz").status, 200);
}

TEST(ServerLimits, ConnectionsBeyondTheLimitAreAnswered503) {
    TempDir scratch;
    ServerProcess server({"--data", NALVO_DATA_DIR, "--connections", "2", "--reload-ms", "0"},
                         scratch.Path());
    ASSERT_TRUE(server.Running());
    namespace net = boost::asio;
    net::io_context ioc;
    std::vector<net::ip::tcp::socket> held;
    for (int i = 0; i < 2; ++i) {
        // The sockets stay in the vector so that both connections remain open while the third is
        // tried.
        held.emplace_back(ioc);
        held.back().connect({net::ip::make_address("127.0.0.1"), server.Port()});
        // An answer on each shows the server has taken it; kept alive, it stays counted.
        const std::string ask = "GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n";
        net::write(held.back(), net::buffer(ask));
        char answer[512];
        EXPECT_GT(held.back().read_some(net::buffer(answer)), 0u);
    }
    // The refusal is a complete HTTP answer with a JSON error, not a dropped connection.
    const Response refused = Get(server.Port(), "/healthz");
    EXPECT_EQ(refused.status, 503);
    EXPECT_TRUE(json::parse(refused.body, nullptr, false)["error"].is_string());
    // Destroying the sockets closes them. The server may notice a little later, so the loop below
    // accepts further refusals until its deadline.
    held.clear();
    // Once they are gone, requests are answered again.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (status != 200 && std::chrono::steady_clock::now() < deadline) {
        status = Get(server.Port(), "/healthz").status;
    }
    EXPECT_EQ(status, 200);
    EXPECT_NE(Get(server.Port(), "/metrics").body.find("nalvo_http_rejected_total "),
              std::string::npos);
}

// The request log is written in batches: whatever was answered before the stop is in it, once,
// before the last line.
TEST(ServerStop, EveryAnsweredRequestIsLoggedBeforeTheEnd) {
    TempDir scratch;
    ServerProcess server({"--data", NALVO_DATA_DIR, "--reload-ms", "0"}, scratch.Path());
    ASSERT_TRUE(server.Running());
    constexpr int kRequests = 300;
    for (int i = 0; i < kRequests; ++i) {
        // The number in the query makes each request's log line recognisable.
        ASSERT_EQ(Get(server.Port(), "/healthz?n=" + std::to_string(i)).status, 200);
    }
    // Waits until the process has ended, so the log read next is complete.
    EXPECT_EQ(server.Terminate(), 0);
    const std::string log = server.Log();
    const std::size_t stopped = log.rfind(" stopped\n");
    ASSERT_NE(stopped, std::string::npos) << log;
    // 9 is the length of " stopped\n" with its blank and newline, so nothing may follow that line.
    EXPECT_EQ(stopped + 9, log.size()) << log;
    for (int i = 0; i < kRequests; ++i) {
        const std::string middle = "GET /healthz?n=" + std::to_string(i) + " 200 ";
        // The blank in front is the one after the time, and the " 200 " at the end keeps n=1 from
        // matching n=10. The second search starts just past the first hit and must find nothing,
        // which makes it exactly one line for each request.
        const std::size_t at = log.find(" " + middle);
        ASSERT_NE(at, std::string::npos) << middle << "\n" << log;
        EXPECT_EQ(log.find(" " + middle, at + 1), std::string::npos) << middle;
        EXPECT_LT(at, stopped) << middle;
        EXPECT_TRUE(HasLogLine(log, middle)) << middle; // a whole line of its own
    }
}

TEST(ServerStop, SigtermEndsCleanlyAndClosesIdleConnections) {
    TempDir scratch;
    ServerProcess server({"--data", NALVO_DATA_DIR, "--reload-ms", "0"}, scratch.Path());
    ASSERT_TRUE(server.Running());
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket idle(ioc);
    idle.connect({net::ip::make_address("127.0.0.1"), server.Port()});
    // Gives the server time to accept the connection, which sends nothing and would otherwise
    // leave no sign of having been taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.Terminate(), 0);
    const std::string log = server.Log();
    // 15 is the number of SIGTERM, the signal Terminate sends.
    EXPECT_NE(log.find("stopping (signal 15)"), std::string::npos) << log;
    EXPECT_NE(log.find(" stopped\n"), std::string::npos) << log;
    char byte = 0;
    boost::system::error_code ec;
    idle.read_some(net::buffer(&byte, 1), ec);
    // The end of the stream, not a reset: the server closed the idle connection in an orderly way.
    EXPECT_EQ(ec, net::error::eof);
}

TEST(ServerReload, AChangedCityFileIsAnsweredAfterItSettles) {
    TempDir data;
    // P -5-> Q -5-> R
    data.Write("Town.txt", testsupport::Utf16RouteFile("5\tP - Q - R\n"));
    TempDir scratch;
    ServerProcess server({"--data", data.Path().string(), "--reload-ms", "50"}, scratch.Path());
    ASSERT_TRUE(server.Running());
    // The entry names the first and the last stop, so "P - Q - R" is listed as P-R.
    EXPECT_EQ(json::parse(Get(server.Port(), "/api/Town/routes").body)["routes"][0]["text"],
              "5: P-R");
    // P -5-> Q -5-> R, S -7-> T; written beside, then moved in place as an editor would.
    const std::string next =
        data.Write("Town.tmp", testsupport::Utf16RouteFile("5\tP - Q - R\n7\tS - T\n"));
    // A rename within one folder replaces the file in a single step, so the server finds either
    // the old content or the new, not a half-written file.
    std::filesystem::rename(next, data.Path() / "Town.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    json routes;
    while (std::chrono::steady_clock::now() < deadline) {
        // Asked again until the second route shows up. The answers in between must be valid JSON
        // too, since this parse throws otherwise.
        routes = json::parse(Get(server.Port(), "/api/Town/routes").body)["routes"];
        if (routes.size() == 2) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Ends the test if the deadline passed first, before the second route is read.
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[1]["text"], "7: S-T");
    // A new city appears, a removed one goes.
    data.Write("Village.txt", testsupport::Utf16RouteFile("3\tA - B\n"));
    std::filesystem::remove(data.Path() / "Town.txt");
    int village = 0;
    int town = 0;
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for both changes together, as either may be seen first; each has to hold in the same
    // pass to end the loop early.
    while ((village != 200 || town != 404) && std::chrono::steady_clock::now() < again) {
        village = Get(server.Port(), "/api/Village/routes").status;
        town = Get(server.Port(), "/api/Town/routes").status;
    }
    EXPECT_EQ(village, 200);
    EXPECT_EQ(town, 404);
    EXPECT_NE(server.Log().find("reloaded Town.txt"), std::string::npos) << server.Log();
}

TEST(ServerUsage, BadOptionsAndFoldersExitWithTwo) {
    // The first row names its type so that the type of the whole list can be deduced, and the
    // other rows are converted to it. The rows cover a bad value, an unknown option, an option
    // without its value, a missing folder and an address whose first part is over 255.
    TempDir scratch;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--listen", "nowhere"},
          {"--threads", "0"},
          {"--threads", "x"},
          {"--bogus", "1"},
          {"--data"},
          {"--data", "/nonexistent/folder", "--listen", "127.0.0.1:0"},
          {"--listen", "256.1.1.1:80"}}) {
        const auto result = testsupport::RunProgram(NALVO_SERVER, args, scratch.Path());
        EXPECT_EQ(result.status, 2) << args.front() << "\n" << result.err;
        // The message goes to standard error under the program's name.
        EXPECT_NE(result.err.find("nalvo-server: "), std::string::npos) << result.err;
    }
    const auto help = testsupport::RunProgram(NALVO_SERVER, {"--help"}, scratch.Path());
    // Asking for help is not an error: the status is 0 and the text goes to standard output.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--listen"), std::string::npos);
}

} // namespace
