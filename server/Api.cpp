/*
 * Answers one HTTP request with one reply. Handle parses the target and tries the addresses in a
 * fixed order: health, metrics, the JSON API, the web files, then 404. For a city's address it
 * takes that city from a catalogue snapshot and hands it to the endpoint's function, which refuses
 * unknown parameters, reads its own, resolves stop names through ResolveStopParameter and puts the
 * core's result into JSON. Errors leave early as finished replies, so searches and planning run
 * only on checked input. Stop positions count from 0 and stop numbers from 1, and the code
 * converts wherever it passes from one to the other.
 */
#include "server/Api.h"

#include "base/StringOps.h"
#include "search/StopSearch.h"
#include "server/ApiJson.h"
#include "server/Target.h"
#include "trip/JourneyPlanner.h"
#include "trip/TripSearch.h"

#include "json/PlanJson.h"
#include <algorithm>
#include <initializer_list>
#include <optional>

namespace server {

namespace {

using json::Json;

// Leaves the status as Reply sets it. A caller that needs another one changes it afterwards, as
// ResolveStopParameter does for its 404 and the health check for its 503. The labels passed in
// this code are fixed words, not text from the request, so their number does not grow with the
// addresses asked for.
Reply JsonReply(const Json& body, std::string label) {
    Reply reply;
    reply.body = json::Dump(body);
    reply.label = std::move(label);
    return reply;
}

// The most changes a plan may be asked for, as on the command line.
constexpr long long kMaxChanges = 10;

// A plain decimal integer (as nalvo-cli reads numbers) from `low` to `high`.
std::optional<long long> ParseInteger(const std::string& s, long long low, long long high) {
    // The value is parsed as an int and then compared as long long, so bounds of either width
    // compare correctly. Both bounds are allowed values: from 0 to 10, "10" gives 10, while "11"
    // gives nullopt just as text that is no number does.
    const std::optional<int> value = text::ParsePlainInt(s);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return *value;
}

// The query of one endpoint: only the parameters it knows, so that a misspelt one is an error
// rather than silently ignored.
std::optional<Reply> OnlyParameters(const Target& target, std::initializer_list<const char*> known,
                                    const std::string& label) {
    // The first unknown key decides the reply: a find with "q=lo&limt=5" is refused with 400 and
    // names 'limt'. With an empty `known` list any parameter at all is refused, which is how
    // endpoints without parameters use this.
    for (const auto& [key, value] : target.query) {
        bool found = false;
        for (const char* name : known) {
            found = found || key == name;
        }
        if (!found) {
            return ErrorReply(400, "tham số không dùng được ở đây: '" + key + "'", label);
        }
    }
    return std::nullopt;
}

// The stop that a parameter names, resolved as nalvo-cli resolves it; or the error reply.
struct StopOrError {
    // Stays -1 when `error` is set. Callers must test `error` first, because they cast the
    // position to an unsigned index into the stop table.
    int position = -1;
    std::optional<Reply> error;
};
StopOrError ResolveStopParameter(const City& city, const Target& target, const char* parameter,
                                 const std::string& label) {
    StopOrError out;
    // Null means that the parameter is absent, which is a 400. A parameter given with an empty
    // value goes on to the lookups below.
    const std::string* value = target.Find(parameter);
    if (value == nullptr) {
        out.error = ErrorReply(400, std::string("thiếu tham số '") + parameter + "'", label);
        return out;
    }
    // As nalvo-cli reads a stop: the exact name (the empty one too), else the one stop of the
    // same words once folded; anything less certain names no stop.
    if (const int exact = city.exactStops.Find(*value); exact >= 0) {
        out.position = exact;
        return out;
    }
    // Not one of the names UTF-8 holds as they are. A value that is not well-formed UTF-8 (a
    // target's values are checked to be) still reads with U+FFFD for its bad bytes, as ever.
    const CString wanted = text::FromUtf8(*value);
    // The binary search relies on the stop table being sorted by the same comparison. The index it
    // finds is the stop's position, as from the exact lookup above.
    const auto& names = city.graph.m_stopNames;
    if (const auto it = std::lower_bound(names.begin(), names.end(), wanted);
        it != names.end() && *it == wanted) {
        out.position = static_cast<int>(it - names.begin());
        return out;
    }
    using Kind = search::StopResolution::Kind;
    constexpr std::size_t kListed = 10;
    // The costlier search by folded words runs only after both exact lookups have failed. kListed
    // bounds the candidates that the reply can offer.
    const search::StopResolution found = search::ResolveStop(city.index, wanted, kListed);
    if (found.kind == Kind::Exact || found.kind == Kind::Matched) {
        out.position = found.position;
        return out;
    }
    // The reply repeats the parameter and its value, so that a client asking with both "from" and
    // "to" can tell which of them to correct.
    Json body = {{"parameter", parameter}, {"value", *value}};
    if (found.kind == Kind::None) {
        body["error"] = "không có trạm nào tên '" + *value + "'";
        body["candidates"] = Json::array();
    } else {
        // One candidate is a guess to confirm, several are a choice (the page lists them after
        // the text, as the command line does after "did you mean").
        body["error"] = found.candidates.size() == 1
                            ? "không có trạm nào tên đúng là '" + *value + "', có phải ý bạn là"
                            : "có " + std::to_string(found.candidates.size()) + " trạm hợp với '" +
                                  *value + "' như nhau, xin chọn một";
        Json candidates = Json::array();
        // Candidates are stop numbers, so number 5 is read from entry 4 of the stop table. Their
        // order, best first, is kept.
        for (std::size_t k = 0; k < found.candidates.size(); ++k) {
            candidates.push_back(json::Utf8(
                city.graph.m_stopNames[static_cast<std::size_t>(found.candidates[k] - 1)]));
        }
        body["candidates"] = std::move(candidates);
    }
    Reply reply = JsonReply(body, label);
    // An unresolved stop is a 404 whether or not there are candidates; a missing parameter was
    // already answered with 400 above.
    reply.status = 404;
    out.error = std::move(reply);
    return out;
}

} // namespace

// The cities, web files and metrics are held by reference and must outlive the Api. The gauge
// source is moved in and may be empty, which Handle checks before calling it.
Api::Api(const CityStore& cities, const WebRoot& web, Metrics& metrics, GaugeSource gauges,
         ApiLimits limits)
    : m_cities(cities), m_web(web), m_metrics(metrics), m_gauges(std::move(gauges)),
      m_limits(limits) {}

namespace {

// Works on one catalogue from beginning to end, so the list cannot mix cities from before and
// after a reload. "planner" tells a client whether a plan can be asked of the city or would get a
// 503.
Reply Cities(const Catalogue& catalogue) {
    Json cities = Json::array();
    for (const auto& [name, city] : catalogue.cities) {
        cities.push_back({{"name", name},
                          {"file", city->file},
                          {"stops", city->graph.m_stopNames.size()},
                          {"lines", city->graph.m_paths.size()},
                          {"routes", city->routes.size()},
                          {"planner", city->planner.has_value()},
                          {"platforms", city->coordinates.PlatformCount()}});
    }
    return JsonReply({{"cities", std::move(cities)}}, "cities");
}

// The limit only shortens the list of matches, not the search: with 37 matches and a limit of 10,
// "total" is 37 and "matches" has 10 entries. A limit outside 1 to findMax is refused rather than
// brought into range.
Reply Find(const City& city, const Target& target, const ApiLimits& limits) {
    if (auto error = OnlyParameters(target, {"q", "limit"}, "find")) {
        return *error;
    }
    const std::string* typed = target.Find("q");
    if (typed == nullptr) {
        return ErrorReply(400, "thiếu tham số 'q'", "find");
    }
    // The default is not compared with findMax; only a limit given in the request is.
    std::size_t limit = limits.findDefault;
    if (const std::string* given = target.Find("limit")) {
        const auto value = ParseInteger(*given, 1, static_cast<long long>(limits.findMax));
        if (!value) {
            return ErrorReply(
                400, "'limit' phải là số nguyên từ 1 đến " + std::to_string(limits.findMax),
                "find");
        }
        limit = static_cast<std::size_t>(*value);
    }
    const std::vector<search::StopMatch> matches = city.index.Find(text::FromUtf8(*typed));
    return JsonReply({{"city", city.name},
                      {"q", *typed},
                      {"total", matches.size()},
                      {"matches", json::Matches(city.graph, matches, limit)}},
                     "find");
}

// A number that does not parse is a 400, while a well-formed number without a route is a 404. The
// range is that of a 32-bit int, and the first entry with the number answers.
Reply Route(const City& city, const std::string& numberText) {
    const auto number = ParseInteger(numberText, INT32_MIN, INT32_MAX);
    if (!number) {
        return ErrorReply(400, "số tuyến phải là số nguyên: '" + numberText + "'", "route");
    }
    for (const BUS::RouteEntry& entry : city.routes) {
        if (entry.number == *number) {
            Json body = json::Route(city.graph, entry);
            body["city"] = city.name;
            return JsonReply(body, "route");
        }
    }
    return ErrorReply(404, "không có tuyến " + numberText, "route");
}

Reply Serving(const City& city, const Target& target) {
    if (auto error = OnlyParameters(target, {"stop"}, "serving")) {
        return *error;
    }
    // The error must be looked at before the position is used, here and in Trip and Plan.
    const StopOrError stop = ResolveStopParameter(city, target, "stop", "serving");
    if (stop.error) {
        return *stop.error;
    }
    // ListStopRoutes works by name, so the position is turned back into the name held in the stop
    // table. The reply then shows that spelling rather than the one typed.
    const CString name(city.graph.m_stopNames[static_cast<std::size_t>(stop.position)]);
    const CString routesText = ListStopRoutes(city.graph, name);
    // The pieces are views into `routesText`, which therefore has to stay alive and unchanged
    // until the loop below is done.
    std::vector<CStringView> pieces;
    Split(CStringView(routesText), pieces, u",");
    Json routes = Json::array();
    for (const CStringView piece : pieces) {
        routes.push_back(text::ParseInt(piece));
    }
    return JsonReply({{"city", city.name},
                      {"stop", json::Utf8(name)},
                      {"routes", std::move(routes)},
                      {"text", json::Utf8(routesText)}},
                     "serving");
}

// "from" is resolved before "to", so when both are wrong the reply speaks of "from" alone.
// Changing the order would change which error a client sees.
Reply Trip(const City& city, const Target& target, const ApiLimits& limits) {
    if (auto error = OnlyParameters(target, {"from", "to"}, "trip")) {
        return *error;
    }
    const StopOrError from = ResolveStopParameter(city, target, "from", "trip");
    if (from.error) {
        return *from.error;
    }
    const StopOrError to = ResolveStopParameter(city, target, "to", "trip");
    if (to.error) {
        return *to.error;
    }
    const CString startName(city.graph.m_stopNames[static_cast<std::size_t>(from.position)]);
    const CString endName(city.graph.m_stopNames[static_cast<std::size_t>(to.position)]);
    // The core takes the routes serving each end as well as the two names. tripChanges bounds the
    // trips with a change, which keeps the answer for two busy stops from growing without limit.
    const TwoRouteTripRides rides = FindTwoRouteTripRides(
        city.graph, ListStopRoutes(city.graph, startName), ListStopRoutes(city.graph, endName),
        startName, endName, limits.tripChanges);
    Json body = json::Trip(rides);
    body["city"] = city.name;
    body["from"] = json::Utf8(startName);
    body["to"] = json::Utf8(endName);
    return JsonReply(body, "trip");
}

// Numbers are checked before stops, and the planner last. A bad max_changes is thus a 400 even for
// a city without a planner, and an unknown stop is a 404 there rather than a 503.
Reply Plan(const City& city, const Target& target, int maxWalk) {
    if (auto error = OnlyParameters(target, {"from", "to", "max_changes", "walk"}, "plan")) {
        return *error;
    }
    int maxChanges = trip::kDefaultMaxChanges;
    if (const std::string* given = target.Find("max_changes")) {
        const auto value = ParseInteger(*given, 0, kMaxChanges);
        if (!value) {
            return ErrorReply(
                400, "'max_changes' phải là số nguyên từ 0 đến " + std::to_string(kMaxChanges),
                "plan");
        }
        maxChanges = static_cast<int>(*value);
    }
    // The default radius is cut to the server's maximum, so that a request without "walk" stays
    // within the bound set for one that gives it. With a default of 500 and a maximum of 300, for
    // example, it would be 300.
    int walk = std::min(trip::kDefaultWalkRadius, maxWalk);
    if (const std::string* given = target.Find("walk")) {
        const auto value = ParseInteger(*given, 0, maxWalk);
        if (!value) {
            return ErrorReply(400, "'walk' phải là số mét từ 0 đến " + std::to_string(maxWalk),
                              "plan");
        }
        walk = static_cast<int>(*value);
    }
    const StopOrError from = ResolveStopParameter(city, target, "from", "plan");
    if (from.error) {
        return *from.error;
    }
    const StopOrError to = ResolveStopParameter(city, target, "to", "plan");
    if (to.error) {
        return *to.error;
    }
    // The planner is optional in City and is dereferenced below, so this test has to come first.
    if (!city.planner) {
        return ErrorReply(503, "thành phố này chưa tìm được lộ trình", "plan");
    }
    // The planner and the plan's JSON take stop numbers: position 4 becomes stop 5.
    const int start = from.position + 1;
    const int end = to.position + 1;
    const std::vector<trip::Option> options =
        trip::Plan(*city.planner, start, end, maxChanges, walk);
    // PlanJsonText already gives finished JSON text, so the reply is filled directly. Passing the
    // text through JsonReply would encode it a second time, as a JSON string.
    Reply reply;
    reply.body = planjson::PlanJsonText(city.planNames, start, end, options);
    reply.label = "plan";
    return reply;
}

} // namespace

// The order of the tests matters: everything under "api" is answered inside its own block, so a
// web file there is never reached and an unknown API address gets an error reply instead of a
// page.
Reply Api::Handle(const Request& request) const {
    TargetError targetError;
    const std::optional<Target> parsed =
        ParseTarget(request.target, m_limits.queryValue, targetError);
    // Nothing below sees a target that failed to parse, including one with a query value longer
    // than queryValue.
    if (!parsed) {
        return ErrorReply(400, targetError.message, "other");
    }
    const Target& target = *parsed;
    const std::vector<std::string>& s = target.segments;

    if (s.size() == 1 && s[0] == "healthz") {
        const auto catalogue = m_cities.Snapshot();
        // A server without a single city answers 503, so that a load balancer which checks this
        // address can pass it over until a city is loaded.
        const bool ready = !catalogue->cities.empty();
        Reply reply = JsonReply(
            {{"status", ready ? "ok" : "no city loaded"}, {"cities", catalogue->cities.size()}},
            "healthz");
        reply.status = ready ? 200 : 503;
        return reply;
    }
    if (s.size() == 1 && s[0] == "metrics") {
        // Without a gauge source the gauges are those of a default ServerGauges, so the metrics
        // can still be read.
        const ServerGauges gauges = m_gauges ? m_gauges() : ServerGauges{};
        const auto catalogue = m_cities.Snapshot();
        Reply reply;
        reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
        reply.label = "metrics";
        // The two names ending in "_total", the usual Prometheus suffix for counters, carry the
        // extra true; the others are readings of the moment.
        reply.body = m_metrics.Render({
            {"nalvo_http_connections", "Open connections.",
             static_cast<double>(gauges.connections)},
            {"nalvo_http_queue_depth", "Requests waiting for a worker.",
             static_cast<double>(gauges.queued)},
            {"nalvo_http_rejected_total", "Requests refused with 503 (queue, budget, connections).",
             static_cast<double>(gauges.rejectedOverload), true},
            {"nalvo_cities_loaded", "Cities being answered.",
             static_cast<double>(catalogue->cities.size())},
            {"nalvo_city_reloads_total", "Cities loaded again after their file changed.",
             static_cast<double>(m_cities.Reloads()), true},
        });
        return reply;
    }

    if (!s.empty() && s[0] == "api") {
        if (s.size() == 2 && s[1] == "cities") {
            if (auto error = OnlyParameters(target, {}, "cities")) {
                return *error;
            }
            // The temporary snapshot lives until the end of this full expression, which is long
            // enough for Cities to build its reply from the reference.
            return Cities(*m_cities.Snapshot());
        }
        // From here on s[1] and s[2] exist. The city is looked up before the endpoint's name, so
        // an unknown city is reported even when the endpoint is unknown too.
        if (s.size() < 3) {
            return ErrorReply(404, "không có địa chỉ này", "not_found");
        }
        // One snapshot of the city for the whole answer: a reload meanwhile does not touch it.
        const std::shared_ptr<const City> city = m_cities.Snapshot()->Find(s[1]);
        if (!city) {
            return ErrorReply(404, "không có thành phố '" + s[1] + "'", "not_found");
        }
        const std::string& what = s[2];
        if (s.size() == 3 && what == "stops") {
            if (auto error = OnlyParameters(target, {}, "stops")) {
                return *error;
            }
            return JsonReply({{"city", city->name}, {"stops", json::Stops(city->graph)}}, "stops");
        }
        if (s.size() == 3 && what == "find") {
            return Find(*city, target, m_limits);
        }
        if (s.size() == 3 && what == "routes") {
            if (auto error = OnlyParameters(target, {}, "routes")) {
                return *error;
            }
            return JsonReply({{"city", city->name}, {"routes", json::Routes(city->routes)}},
                             "routes");
        }
        // The only endpoint with a fourth segment, the route number. The exact sizes make a longer
        // or shorter path fall through to the 404 at the end of the block.
        if (s.size() == 4 && what == "route") {
            if (auto error = OnlyParameters(target, {}, "route")) {
                return *error;
            }
            return Route(*city, s[3]);
        }
        if (s.size() == 3 && what == "serving") {
            return Serving(*city, target);
        }
        if (s.size() == 3 && what == "trip") {
            return Trip(*city, target, m_limits);
        }
        if (s.size() == 3 && what == "plan") {
            return Plan(*city, target, m_cities.MaxWalk());
        }
        return ErrorReply(404, "không có địa chỉ này", "not_found");
    }

    // A target with a trailing slash skips the web files and ends in the 404 below.
    if (const WebRoot::File* file = target.trailingSlash ? nullptr : m_web.Find(s)) {
        Reply reply;
        reply.contentType = file->contentType;
        reply.body = file->body;
        reply.label = "static";
        // "no-cache" lets a browser keep the file but makes it ask again before each use, so a
        // changed page is seen at once. The policy below limits the page to its own origin, apart
        // from data: images, and forbids showing it in a frame; a page that loads anything from
        // elsewhere needs it changed.
        reply.headers.emplace_back("Cache-Control", "no-cache");
        reply.headers.emplace_back("Content-Security-Policy",
                                   "default-src 'self'; img-src 'self' data:; "
                                   "frame-ancestors 'none'; base-uri 'none'; form-action 'self'");
        reply.headers.emplace_back("Referrer-Policy", "no-referrer");
        return reply;
    }
    return ErrorReply(404, "không có địa chỉ này", "not_found");
}

} // namespace server
