/*
 * Turns a command line into one answer on the output stream and an exit status, with messages on
 * the error stream. Run guards the whole call: RunCommand reads the leading options and builds a
 * Session, whose Dispatch picks the command. Commands that ask about the network go through
 * WithNetwork, which resolves the cities and loads m_graph before the answer code runs. Stop names
 * typed by the user become table positions in FindStopPosition, counted from 0, while printed stop
 * numbers count from 1. Run flushes last and decides whether the answer arrived.
 */
#include "apps/nalvo-cli/Cli.h"

#include "apps/nalvo-cli/Output.h"
#include "base/StringOps.h"
#include "base/Utf8.h"
#include "network/BusGraph.h"
#include "network/CityCatalogue.h"
#include "network/RouteList.h"
#include "network/StopCoordinates.h"
#include "search/Places.h"
#include "search/StopSearch.h"
#include "tools/CoordinatesCheck.h"
#include "tools/GtfsImport.h"
#include "tools/RouteFileCheck.h"
#include "trip/JourneyPlanner.h"
#include "trip/PlanText.h"
#include "trip/TripSearch.h"

#include "json/PlanJson.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ios>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>
#include <sys/stat.h>

namespace cli {

namespace {

constexpr const char* kVersion = "nalvo-cli 1.0.0.1";

// The limits and defaults are typed out by hand here. A change to kMaxChanges, kMaxWalk,
// kMaxListed or the planner's default constants has to be repeated in this text.
constexpr const char* kUsage =
    "Usage: nalvo-cli [--data DIR] [--city CITY]... COMMAND [ARGS]\n"
    "\n"
    "Answers questions about a city's bus routes from its route file.\n"
    "\n"
    "Options:\n"
    "  --data DIR    folder of the city route files (default: Data beside the program,\n"
    "                or ../share/nalvo/Data for an installed program)\n"
    "  --city CITY   a route file, or a city of the data folder by file name (with or\n"
    "                without .txt); repeat to load several files into one network.\n"
    "                Without --city: the one city of the data folder.\n"
    "  --help        show this help\n"
    "  --version     show the version\n"
    "\n"
    "Commands:\n"
    "  cities        the city files of the data folder\n"
    "  stops         every stop: NUMBER<TAB>NAME, by stop number\n"
    "  routes        one entry per route number: \"5: first stop-last stop\"\n"
    "  route NUMBER  the stops of each line of a route\n"
    "  serving STOP  the numbers of the routes that serve a stop: \"5,12\"\n"
    "  trip FROM TO  a route from one stop to the other, or every trip with one change\n"
    "  trip --graph FROM TO\n"
    "                the cheapest chain of stops, each with the route that reaches it\n"
    "  check         what the loader skips in the route files, and stop names that\n"
    "                probably split one stop in two: \"FILE:LINE: kind: detail\"; and\n"
    "                what the planner cannot use in their coordinates files\n"
    "  import-gtfs FEED -o FILE\n"
    "                a route file made from a GTFS feed (a folder or a .zip), with the\n"
    "                route numbers in FILE.routes.tsv and the stops' coordinates in\n"
    "                CITY.stops.tsv for FILE CITY.txt\n"
    "  find TEXT     the stops whose names match TEXT, best first: NUMBER<TAB>NAME\n"
    "  plan FROM TO [--max-changes K] [--walk METRES] [--json]\n"
    "                the cheapest trips with up to K changes (0-10, default 3) and walks\n"
    "                of up to METRES between stops (0-2000, default 400; the platforms\n"
    "                are read from CITY.stops.tsv beside each route file), best last\n"
    "\n"
    "STOP, FROM and TO are stop names, as `stops` prints them. A text that is no stop's\n"
    "exact name stands for a stop only when the name of exactly one stop is the same\n"
    "words once letter case and marks are set aside; anything less certain is refused\n"
    "(exit 2) with up to ten stops that match it best. `find` ranks every match: whole\n"
    "words before words cut short, one typing error mended in a word of 4 letters or\n"
    "more, abbreviations such as ĐH, BV, BX, KCN read as their words.\n"
    "\n"
    "Exit status: 0 an answer was given (an empty cities, stops or routes list is an\n"
    "answer); 1 serving, trip, plan or find found nothing, or the end of a graph trip\n"
    "cannot be reached; 2 a usage error, an unknown stop or route, a city that cannot be\n"
    "opened, or an answer that cannot be written. check: 0 no findings, 1 findings, 2 a\n"
    "file cannot be read. import-gtfs: 0 written, 2 the feed is bad or a file cannot be\n"
    "written (nothing is written then).\n";

// The command line after RunCommand has split it. An absent dataFolder means the default folder is
// wanted, which is different from an empty one given with --data. `command` holds at least the
// command's name by the time a Session gets it.
struct Options {
    std::optional<std::string> dataFolder;
    std::vector<std::string> cities;
    std::vector<std::string> command; // the command and its arguments
};

void Fail(std::ostream& err, const std::string& message) {
    err << "nalvo-cli: " << message << '\n';
}

// `name` in `folder`, one "/" between them.
std::string InFolder(const std::string& folder, const std::string& name) {
    // An empty folder yields the bare name, a path relative to the working directory, rather than
    // "/name" at the root. "Data" and "Data/" both give "Data/hue.txt" for "hue.txt".
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool EndsWithTxt(std::string_view name) {
    if (name.size() < 4) {
        return false;
    }
    std::string ext(name.substr(name.size() - 4));
    for (char& c : ext) {
        // Folds ASCII letters by hand, so the result does not depend on the locale: "HUE.TXT" and
        // "hue.Txt" both pass.
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return ext == ".txt";
}

// A file name as a message shows it: a byte that is no part of UTF-8, and every control
// character, as \xHH.
std::string Escaped(const std::string& bytes) {
    std::string out;
    const CString units = text::FromNativeBytes(bytes);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        char hex[8];
        // A byte that is not part of UTF-8 arrives from FromNativeBytes as a lone unit in this
        // range, with the byte in its low half: 0xDCFF stands for byte 0xFF and comes out as \xFF.
        if (u >= 0xDC80 && u <= 0xDCFF) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u - 0xDC00));
            out += hex;
        } else if (u < 0x20 || u == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
            out += hex;
        } else if (utf8::IsHighSurrogate(u) && i + 1 < units.size()) {
            // Both halves of a surrogate pair are converted in one call, as half a pair has no
            // UTF-8 form of its own. The index then steps over the second half.
            out += text::ToUtf8(CStringView(units).substr(i, 2));
            ++i;
        } else {
            out += text::ToUtf8(CStringView(&units[i], 1));
        }
    }
    return out;
}

// True when the name printed as UTF-8 is the name itself, on one line.
bool PrintsAsItIs(const std::string& bytes) {
    if (text::ToUtf8(text::FromNativeBytes(bytes)) != bytes) {
        return false; // not UTF-8
    }
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        // Without the cast, a platform with signed char would see the bytes of accented letters as
        // negative, thus below 0x20, and reject the name as if it held control characters.
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// One command's run: the parsed options, the network they lead to and the streams to write to. The
// streams are held by reference and must outlive the session.
class Session {
public:
    // The data folder is read from m_options, not from the parameter, which has been moved from by
    // then. This works because m_options is declared before m_dataFolder, and members are
    // initialised in declaration order.
    Session(Options options, const std::string& programFolder, std::ostream& out, std::ostream& err)
        : m_out(out), m_err(err), m_options(std::move(options)),
          m_dataFolder(m_options.dataFolder ? *m_options.dataFolder
                                            : BUS::CityFolder(programFolder)) {}

    // Matches the name together with the argument count, so a known command with the wrong count
    // falls through to the last test, which tells it apart from an unknown one. plan, check and
    // import-gtfs take whatever follows and report their own usage errors. The command must not be
    // empty, as front() is read at once.
    int Dispatch() {
        const std::vector<std::string>& cmd = m_options.command;
        const std::string& name = cmd.front();
        const std::size_t argCount = cmd.size() - 1;
        if (name == "cities" && argCount == 0) {
            return Cities();
        }
        if (name == "stops" && argCount == 0) {
            return WithNetwork([&] { return Stops(); });
        }
        if (name == "routes" && argCount == 0) {
            return WithNetwork([&] { return Routes(); });
        }
        if (name == "route" && argCount == 1) {
            // Parsed before the network is loaded, so a malformed number is refused without
            // reading a route file.
            const std::optional<int> number = text::ParsePlainInt(cmd[1]);
            if (!number) {
                Fail("route number must be a decimal integer in the int range: '" + cmd[1] + "'");
                return kBadRequest;
            }
            return WithNetwork([&] { return Route(*number); });
        }
        if (name == "serving" && argCount == 1) {
            return WithNetwork([&] { return Serving(cmd[1]); });
        }
        // `trip --graph A` also has two arguments. Excluding the flag here sends it to the
        // wrong-count message instead of looking for a stop called "--graph".
        if (name == "trip" && argCount == 2 && cmd[1] != "--graph") {
            return WithNetwork([&] { return Trip(cmd[1], cmd[2]); });
        }
        if (name == "trip" && argCount == 3 && cmd[1] == "--graph") {
            return WithNetwork([&] { return GraphTrip(cmd[2], cmd[3]); });
        }
        if (name == "find" && argCount == 1) {
            return WithNetwork([&] { return Find(cmd[1]); });
        }
        if (name == "plan") {
            return Plan({cmd.begin() + 1, cmd.end()});
        }
        if (name == "check") {
            return Check({cmd.begin() + 1, cmd.end()});
        }
        if (name == "import-gtfs") {
            return ImportGtfs({cmd.begin() + 1, cmd.end()});
        }
        if (name == "cities" || name == "stops" || name == "routes" || name == "route" ||
            name == "serving" || name == "trip" || name == "find") {
            Fail("wrong number of arguments for '" + name + "' (see --help)");
        } else {
            Fail("unknown command '" + name + "' (see --help)");
        }
        return kBadRequest;
    }

private:
    // This member hides the free function of the same name, so the qualifier is needed to reach
    // it; an unqualified call would look no further than the class.
    void Fail(const std::string& message) const { cli::Fail(m_err, message); }

    // The cities of the data folder as a command line names them: the regular files (after
    // links) whose names end in ".txt" in any letter case and print as they are, by name. The
    // others are left out; with `noteSkipped`, a name that would not print as it is gets a note
    // on stderr, as it is a city that cannot be named here. Nothing when the folder cannot be
    // read.
    std::optional<std::vector<std::string>> CityFiles(bool noteSkipped = false) const {
        const auto files = BUS::ListCityFiles(m_dataFolder);
        if (!files) {
            return std::nullopt;
        }
        std::vector<std::string> usable;
        for (const CString& file : *files) {
            const std::string name = text::ToNativeBytes(file);
            struct stat st {};
            // stat follows links, so a link to a regular file counts as a city. The name is joined
            // to the folder first, because the listing gives bare names.
            if (::stat(InFolder(m_dataFolder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                continue; // a FIFO, a socket, a link to nothing: no city to load
            }
            if (!PrintsAsItIs(name)) {
                if (noteSkipped) {
                    m_err << "nalvo-cli: skipped '" << Escaped(name)
                          << "': its name cannot be printed as it is; name it by its path\n";
                }
                continue;
            }
            usable.push_back(name);
        }
        return usable;
    }

    int Cities() {
        // Asks for the notes on skipped names, since this listing is where a user looks for a
        // missing city. A folder that can be read but holds no city is still answered, with no
        // lines; an unreadable one is an error.
        const auto files = CityFiles(true);
        if (!files) {
            Fail("cannot read the data folder '" + m_dataFolder + "'");
            return kBadRequest;
        }
        for (const std::string& file : *files) {
            WriteLine(m_out, file);
        }
        return kAnswered;
    }

    // The file that --city names: an existing file as given, else a city of the data folder by
    // its name, or by its name without ".txt" (in any letter case: UPPER for UPPER.TXT). Nothing,
    // with a message, when the name without ".txt" fits several.
    std::optional<std::string> ResolveCity(const std::string& city) const {
        std::error_code ec;
        // A file in the working directory wins over a city of the same name in the data folder.
        // The error_code overload turns a failed lookup into false instead of an exception, so the
        // search goes on.
        if (std::filesystem::is_regular_file(city, ec)) {
            return city;
        }
        // A slash marks a path, which is not looked up in the data folder. It is returned as typed
        // even though no regular file was found there, and the later load reports it by that name.
        if (city.find('/') != std::string::npos) {
            return city;
        }
        const auto files = CityFiles();
        if (!files) {
            return city;
        }
        std::vector<std::string> fits;
        for (const std::string& name : *files) {
            // A full name, or the name plus a lower-case ".txt", settles the matter at once, even
            // when other spellings of the extension have already been collected. With hue.TXT and
            // hue.txt both present, "hue" means hue.txt.
            if (name == city || name == city + ".txt") {
                return InFolder(m_dataFolder, name);
            }
            // Just the extension is compared without letter case; the part before it must match
            // byte for byte. "hue" fits hue.TXT but not HUE.TXT. Two such fits, say hue.TXT and
            // hue.Txt, are ambiguous and refused.
            if (name.size() == city.size() + 4 && name.compare(0, city.size(), city) == 0 &&
                EndsWithTxt(name)) {
                fits.push_back(name);
            }
        }
        if (fits.size() > 1) {
            std::string list;
            for (const std::string& name : fits) {
                list += (list.empty() ? "" : ", ") + name;
            }
            Fail("city '" + city + "' could be any of " + list + "; name one in full");
            return std::nullopt;
        }
        // When nothing fits, the typed text is passed on as a path, so the failure to open it is
        // reported in one place by the caller.
        return fits.empty() ? city : InFolder(m_dataFolder, fits.front());
    }

    // The route files `cities` name (each resolved as ResolveCity does), or, when there are
    // none, the data folder's only city; `shown` gets the names that messages use. False, with a
    // message, when the data folder holds no city or several.
    bool SelectCities(const std::vector<std::string>& cities, std::vector<std::string>& paths,
                      std::vector<std::string>& shown) const {
        paths.clear();
        // `shown` and `paths` run in parallel: entry i of one names entry i of the other. Callers
        // depend on this when they use an index from a load report to pick the name for a message.
        shown = cities;
        if (!cities.empty()) {
            for (const std::string& city : cities) {
                const std::optional<std::string> path = ResolveCity(city);
                if (!path) {
                    return false;
                }
                paths.push_back(*path);
            }
            return true;
        }
        const auto files = CityFiles();
        // An unreadable folder and an empty one get the same message here, since naming a city
        // helps in both cases.
        if (!files || files->empty()) {
            Fail("no city in the data folder '" + m_dataFolder + "'; name one with --city");
            return false;
        }
        if (files->size() > 1) {
            std::string list;
            for (const std::string& file : *files) {
                list += (list.empty() ? "" : ", ") + file;
            }
            Fail("choose a city with --city: " + list);
            return false;
        }
        shown = {files->front()};
        paths = {InFolder(m_dataFolder, shown.front())};
        return true;
    }

    // Converts paths to the program's string type in the same order, so an index reported against
    // the result also fits the list it came from.
    static std::vector<CString> ProgramPaths(const std::vector<std::string>& paths) {
        std::vector<CString> out;
        for (const std::string& path : paths) {
            out.push_back(text::FromNativeBytes(path));
        }
        return out;
    }

    // Loads the cities named on the command line (or the data folder's only city), then runs
    // `answer` over the network.
    template <typename Answer>
    int WithNetwork(Answer answer) {
        std::vector<std::string> paths;
        std::vector<std::string> shown;
        if (!SelectCities(m_options.cities, paths, shown)) {
            return kBadRequest;
        }
        // Kept beyond the load because Plan needs the same list again to find the coordinates that
        // go with the route files.
        m_loaded = ProgramPaths(paths);
        const BUS::LoadReport report = m_graph.LoadFiles(m_loaded);
        // One city that cannot be opened refuses the whole request, even when others were loaded:
        // an answer over part of the network could pass for a complete one. The message names the
        // first such city.
        if (!report.unopened.empty()) {
            Fail("cannot open city '" + shown[report.unopened.front()] + "'");
            return kBadRequest;
        }
        return answer();
    }

    int Stops() {
        // The stream is tested before each line, so a long list ends soon after the output fails.
        // The printed number is the table position plus one.
        for (std::size_t i = 0; i < m_graph.m_stopNames.size() && m_out; ++i) {
            m_out << i + 1 << '\t' << text::ToUtf8(m_graph.m_stopNames[i]) << '\n';
        }
        return kAnswered;
    }

    int Routes() {
        for (const BUS::RouteEntry& entry : BUS::RouteListEntries(m_graph)) {
            WriteAnswer(m_out, entry.text);
        }
        return kAnswered;
    }

    int Route(int number) {
        // RouteText is asked by the text of a list entry, not by number, so the number is first
        // looked up in the list. An unknown route is a bad request, with the same status as an
        // unknown stop.
        for (const BUS::RouteEntry& entry : BUS::RouteListEntries(m_graph)) {
            if (entry.number == number) {
                WriteAnswer(m_out, BUS::RouteText(m_graph, entry.text));
                return kAnswered;
            }
        }
        Fail("no route " + std::to_string(number));
        return kBadRequest;
    }

    // Built on first use, as an exact stop name needs no index, and built again if it no longer
    // belongs to m_graph. A trip with two inexact names thus shares one index. Rebuilding destroys
    // the old one, so a returned reference must not be kept across a change of network.
    const search::StopIndex& Index() {
        if (!m_index || !m_index->IsFor(m_graph)) {
            m_index.emplace(m_graph);
        }
        return *m_index;
    }

    // The stop table position of the stop `name` names: the stop of exactly that name, else the
    // one stop whose name is the same words once folded (named on stderr). Nothing, with a
    // message that offers the best matches, for anything less certain: no answer is given for
    // a stop that was only guessed.
    std::optional<int> FindStopPosition(const std::string& name) {
        const CString wanted = text::FromUtf8(name);
        const auto& names = m_graph.m_stopNames;
        // The binary search needs m_stopNames sorted by the same ordering as CString's operator<.
        // lower_bound gives the first name not less than the wanted one, which may be a different
        // name or the end, hence both tests.
        const auto it = std::lower_bound(names.begin(), names.end(), wanted);
        if (it != names.end() && *it == wanted) {
            return static_cast<int>(it - names.begin());
        }
        const search::StopResolution found = search::ResolveStop(Index(), wanted, kMaxListed);
        switch (found.kind) {
        case search::StopResolution::Kind::Exact:
            return found.position;
        case search::StopResolution::Kind::Matched:
            // The substitution goes to the error stream, so a script reading the answer does not
            // meet an extra line. found.position counts from 0 while StopName takes a stop number,
            // hence the plus one.
            m_err << "using stop: " << StopName(found.position + 1) << '\n';
            return found.position;
        case search::StopResolution::Kind::None:
            Fail("no stop named '" + name + "' and none like it (see the stops command)");
            return std::nullopt;
        case search::StopResolution::Kind::Ambiguous:
            break;
        }
        std::string list;
        // Candidates are stop numbers counted from 1, unlike found.position, and go to StopName
        // unchanged.
        for (const int stop : found.candidates) {
            list += (list.empty() ? "\"" : ", \"") + StopName(stop) + '"';
        }
        Fail("no stop is named '" + name + "' beyond doubt; did you mean " + list +
             "? (the find command lists every match)");
        return std::nullopt;
    }

    // Takes a stop number from 1 to the size of the table; 0 would wrap to a huge index after the
    // cast.
    std::string StopName(int stop) const {
        return text::ToUtf8(m_graph.m_stopNames[static_cast<std::size_t>(stop - 1)]);
    }

    int Find(const std::string& typed) {
        const std::vector<search::StopMatch> matches = Index().Find(text::FromUtf8(typed));
        for (const search::StopMatch& match : matches) {
            m_out << match.stop << '\t' << StopName(match.stop) << '\n';
        }
        if (matches.empty()) {
            Fail("no stop matches '" + typed + "'");
            return kNoAnswer;
        }
        return kAnswered;
    }

    // The status follows the text: an empty answer is still handed to the writer, then reported as
    // nothing found.
    int Answer(const CString& answer) {
        WriteAnswer(m_out, answer);
        return answer.empty() ? kNoAnswer : kAnswered;
    }

    int Serving(const std::string& stop) {
        // An unknown stop ends here with the usage status, while a known stop without routes gets
        // the no-answer status from Answer. Scripts can tell the two apart.
        const auto at = FindStopPosition(stop);
        if (!at) {
            return kBadRequest;
        }
        return Answer(ListStopRoutes(m_graph, CString(m_graph.m_stopNames[*at])));
    }

    int Trip(const std::string& from, const std::string& to) {
        const auto start = FindStopPosition(from);
        // The second name is looked up once the first has been found, so two bad names produce one
        // message, about the first.
        const auto end = start ? FindStopPosition(to) : std::nullopt;
        if (!start || !end) {
            return kBadRequest;
        }
        const CString startName(m_graph.m_stopNames[*start]);
        const CString endName(m_graph.m_stopNames[*end]);
        if (*start == *end) {
            // The answer stays what it always was (scripts may read it); the reader is told
            // why it is odd, as the find-trip dialog tells its user.
            m_err << "Điểm đi và điểm đến trùng nhau\n";
        }
        // Written as it is found: one change can give more trips than memory holds as text.
        // When the reader goes away, the search stops with the output.
        AnswerWriter writer(m_out);
        // Set by the callback as soon as a trip is found. The trips are not collected, so this
        // flag is what remains to choose the exit status.
        bool any = false;
        WriteTwoRouteTrip(m_graph, ListStopRoutes(m_graph, startName),
                          ListStopRoutes(m_graph, endName), startName, endName,
                          [&](const TripBlock& block) {
                              any = true;
                              return writer.Write(block.text);
                          });
        // Closes the answer after the last block and runs even when no trip was found.
        writer.Finish();
        return any ? kAnswered : kNoAnswer;
    }

    // The planner's request: FROM, TO and its options, in any order.
    struct PlanRequest {
        std::vector<std::string> stops;
        int maxChanges = trip::kDefaultMaxChanges;
        int walk = trip::kDefaultWalkRadius;
        bool json = false;
    };

    // The request from the arguments after "plan"; nothing, with a message, for a usage error.
    std::optional<PlanRequest> ParsePlan(const std::vector<std::string>& args) {
        PlanRequest request;
        bool changesGiven = false;
        bool walkGiven = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--json") {
                request.json = true;
                continue;
            }
            if (arg == "--max-changes" || arg == "--walk") {
                const bool changes = arg == "--max-changes";
                // Both options share the checks below; the reference picks the flag to test and
                // set. A repeated option is refused even with the same value, while a repeated
                // --json has no further effect.
                bool& given = changes ? changesGiven : walkGiven;
                const int limit = changes ? kMaxChanges : kMaxWalk;
                // A missing value becomes nullopt and so gets the same message as a malformed one.
                // The limits are inclusive: `--walk 2000` is taken, `--walk 2001` is refused.
                const std::optional<int> value =
                    i + 1 < args.size() ? text::ParsePlainInt(args[i + 1]) : std::nullopt;
                if (given || !value || *value < 0 || *value > limit) {
                    Fail(std::string(changes ? "--max-changes takes K in 0.."
                                             : "--walk takes METRES in 0..") +
                         std::to_string(limit) + ", once (see --help)");
                    return std::nullopt;
                }
                given = true;
                (changes ? request.maxChanges : request.walk) = *value;
                // Steps over the value just read, which would otherwise be taken for a stop name
                // on the next round.
                ++i;
                continue;
            }
            // A lone "-" is too short to be an option and counts as a stop name.
            if (arg.size() > 1 && arg.starts_with("-")) {
                Fail("unknown option '" + arg + "' for 'plan' (see --help)");
                return std::nullopt;
            }
            request.stops.push_back(arg);
        }
        if (request.stops.size() != 2) {
            Fail("usage: plan FROM TO [--max-changes K] [--walk METRES] [--json] (see --help)");
            return std::nullopt;
        }
        return request;
    }

    // The journey planner's options, as text blocks or as one JSON object.
    int Plan(const std::vector<std::string>& args) {
        // The arguments are checked before WithNetwork, so a usage error costs no loading.
        const std::optional<PlanRequest> request = ParsePlan(args);
        if (!request) {
            return kBadRequest;
        }
        return WithNetwork([&] {
            const auto start = FindStopPosition(request->stops[0]);
            const auto end = start ? FindStopPosition(request->stops[1]) : std::nullopt;
            if (!start || !end) {
                return kBadRequest;
            }
            // The planner and the JSON text take stop numbers counted from 1, while
            // FindStopPosition gives positions from 0. Position 4 is passed on as stop 5.
            const int from = *start + 1;
            const int to = *end + 1;
            const BUS::StopCoordinates coordinates = BUS::StopCoordinates::Load(m_graph, m_loaded);
            const search::PlaceTable places(m_graph);
            const trip::PlannerNetwork network(m_graph, coordinates, places.PlaceOfStops(),
                                               request->walk);
            const std::vector<trip::Option> options =
                trip::Plan(network, from, to, request->maxChanges, request->walk);
            // The result is written before its emptiness is judged, so a reader of --json gets an
            // object even when there is no trip. The reason goes to the error stream and the
            // status becomes no answer.
            if (request->json) {
                WriteLine(m_out, planjson::PlanJsonText(m_graph, from, to, options));
            } else {
                WriteAnswer(m_out, trip::PlanText(m_graph, options));
            }
            // Tested before the empty case, so that equal ends get their own explanation rather
            // than a claim that no trip exists within the limits.
            if (from == to) {
                const std::string name = StopName(from);
                Fail("'" + name + "' is both the start and the end: nothing to plan");
                return kNoAnswer;
            }
            if (options.empty()) {
                const std::string fromName = StopName(from);
                const std::string toName = StopName(to);
                Fail("no trip from '" + fromName + "' to '" + toName + "' with at most " +
                     std::to_string(request->maxChanges) + " changes and walks of at most " +
                     std::to_string(request->walk) + " m");
                return kNoAnswer;
            }
            return kAnswered;
        });
    }

    int GraphTrip(const std::string& from, const std::string& to) {
        const auto start = FindStopPosition(from);
        const auto end = start ? FindStopPosition(to) : std::nullopt;
        if (!start || !end) {
            return kBadRequest;
        }
        bool unreachable = false;
        // The search reports an unreachable end through this callback, not through its return
        // value, so the flag has to be caught here for the exit status.
        m_graph.m_dijkstra.SetNotifier([&](const CString& message) {
            unreachable = true;
            m_err << text::ToUtf8(message) << '\n';
        });
        // Takes table positions counted from 0, unlike the planner's stop numbers.
        const CString answer = FindGraphTrip(m_graph, *start, *end);
        // The callback refers to locals of this call, but m_graph outlives it. Leaving the
        // callback installed would let a later search write to variables that are gone.
        m_graph.m_dijkstra.SetNotifier(nullptr);
        WriteAnswer(m_out, answer);
        return unreachable || answer.empty() ? kNoAnswer : kAnswered;
    }

    // The route files as the loader reads them, with what it skips or splits. Takes the cities
    // of --city, given before or after the command.
    int Check(const std::vector<std::string>& args) {
        // Starts from a copy of the cities given before the command and adds those given after it,
        // so `--city A check --city B` checks both, in that order.
        std::vector<std::string> cities = m_options.cities;
        for (std::size_t i = 0; i < args.size(); ++i) {
            // Words other than --city are refused, as is a --city at the very end, which has no
            // value to read.
            if (args[i] != "--city" || i + 1 == args.size()) {
                Fail("usage: check [--city CITY]... (see --help)");
                return kBadRequest;
            }
            cities.push_back(args[++i]);
        }
        std::vector<std::string> paths;
        std::vector<std::string> shown;
        if (!SelectCities(cities, paths, shown)) {
            return kBadRequest;
        }
        tools::CheckReport report;
        try {
            report = tools::CheckRouteFiles(ProgramPaths(paths));
            // The coordinates are checked once the route files have been read; an unopened route
            // file ends the command below, so more findings would not be shown.
            if (report.unopened.empty()) {
                tools::CheckStopCoordinates(ProgramPaths(paths), report);
            }
        } catch (const std::exception& e) {
            Fail(std::string("check: ") + e.what());
            return kBadRequest;
        }
        if (!report.unopened.empty()) {
            Fail("cannot read '" + shown[report.unopened.front()] + "'");
            return kBadRequest;
        }
        const std::string out = tools::FormatCheckReport(report, paths);
        m_out.write(out.data(), static_cast<std::streamsize>(out.size()));
        // The no-answer status, 1, means findings here, as the usage text promises.
        return report.findings.empty() ? kAnswered : kNoAnswer;
    }

    // A route file from a GTFS feed; the report goes to stderr, as nothing is answered.
    int ImportGtfs(const std::vector<std::string>& args) {
        std::optional<std::string> feed;
        std::optional<std::string> output;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "-o" || args[i] == "--output") {
                // Refuses an -o with nothing after it and a second -o, so one output cannot
                // quietly replace another.
                if (i + 1 == args.size() || output) {
                    Fail("usage: import-gtfs FEED -o FILE (see --help)");
                    return kBadRequest;
                }
                output = args[++i];
            } else if (!feed) {
                feed = args[i];
            } else {
                Fail("usage: import-gtfs FEED -o FILE (see --help)");
                return kBadRequest;
            }
        }
        if (!feed || !output) {
            Fail("usage: import-gtfs FEED -o FILE (see --help)");
            return kBadRequest;
        }
        try {
            // The targets are checked before the feed is read: a refusal comes at once.
            tools::ImportWriter writer(*output, *feed);
            const tools::GtfsImport import = tools::ReadGtfsFeed(*feed);
            // The report comes after the write, so its "wrote" lines appear for an import whose
            // write did not throw. A failure in reading or writing goes to the handler below and
            // ends with status 2.
            writer.Write(import);
            m_err << "import-gtfs: read " << import.feedRoutes << " routes, " << import.feedTrips
                  << " trips, " << import.feedStops << " stops, " << import.feedStopTimes
                  << " stop times\n";
            m_err << "import-gtfs: wrote " << import.routes.size() << " routes, " << import.Lines()
                  << " lines, " << import.Stops() << " stops to " << *output << '\n';
            m_err << "import-gtfs: route numbers and names in " << *output << ".routes.tsv ("
                  << import.routesByName << " numbered after the plain-integer short names)\n";
            m_err << "import-gtfs: " << import.platforms.size() << " platforms of the stops in "
                  << text::ToNativeBytes(BUS::CoordinatesPathFor(text::FromNativeBytes(*output)))
                  << '\n';
            for (const std::string& note : import.notes) {
                m_err << "import-gtfs: " << note << '\n';
            }
            return kAnswered;
        } catch (const std::exception& e) {
            Fail(std::string("import-gtfs: ") + e.what());
            return kBadRequest;
        }
    }

    // How many stops a message offers in place of a name it cannot take.
    static constexpr std::size_t kMaxListed = 10;
    // The planner's limits on the command line.
    static constexpr int kMaxChanges = 10;
    // Both limits are inclusive and the lower bound is 0: no changes, or no walking, is a valid
    // request.
    static constexpr int kMaxWalk = 2000;

    std::ostream& m_out;
    std::ostream& m_err;
    Options m_options;
    std::string m_dataFolder;
    // Empty until WithNetwork loads it, so code that reads it has to run inside that call.
    BUS::BusGraph m_graph;
    std::vector<CString> m_loaded;            // the route files of m_graph, in load order
    std::optional<search::StopIndex> m_index; // built on the first stop search
};

} // namespace

namespace {

// Options are read up to the first word that is not one; everything from there on belongs to the
// command. `--city hue stops` works, while in `stops --city hue` the last two words are arguments
// that stops refuses.
int RunCommand(const std::vector<std::string>& args, const std::string& programFolder,
               std::ostream& out, std::ostream& err) {
    Options options;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Answers at once, without looking at later words: `--help --bogus` shows the help, while
        // `--bogus --help` fails on the first word.
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return kAnswered;
        }
        if (arg == "--version") {
            out << kVersion << '\n';
            return kAnswered;
        }
        if (arg == "--data" || arg == "--city") {
            if (i + 1 == args.size()) {
                Fail(err, "option '" + arg + "' needs a value (see --help)");
                return kBadRequest;
            }
            // A repeated --data replaces the earlier folder, while --city adds to the list. The
            // value is taken as it stands, even if it begins with a dash.
            if (arg == "--data") {
                options.dataFolder = args[++i];
            } else {
                options.cities.push_back(args[++i]);
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            Fail(err, "unknown option '" + arg + "' (see --help)");
            return kBadRequest;
        }
        break;
    }
    if (i == args.size()) {
        Fail(err, "no command given (see --help)");
        return kBadRequest;
    }
    // The check above leaves at least one word here, which is what Dispatch needs to read the
    // command's name.
    options.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    Session session(std::move(options), programFolder, out, err);
    return session.Dispatch();
}

} // namespace

int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& out,
        std::ostream& err) {
    // Starts as a failure, so a command cut short by an exception does not end with a success
    // status.
    int status = kBadRequest;
    std::string failure;
    // No command ends on an exception: whatever escapes it is one line and exit status 2.
    try {
        status = RunCommand(args, programFolder, out, err);
        // Flushed inside the try block, so that buffered text which cannot be written shows up, as
        // an exception or a failed stream, before the status is settled.
        out.flush();
    } catch (const std::ios_base::failure&) {
        // The output failed, and its stream says so by throwing: told below, as a failed flush.
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unexpected error";
    }
    if (!failure.empty()) {
        Fail(err, failure);
        return kBadRequest;
    }
    // An answer that did not reach its reader is a failure, said so, unless the reader chose to
    // stop reading.
    if (out.fail()) {
        // An empty text means that the reader stopped by choice: nothing is said and the status
        // stands as it was. Otherwise the text explains the failure and overrides the command's
        // own status.
        const std::string why = OutputFailure(OutputError(out));
        if (!why.empty()) {
            err << why;
            return kBadRequest;
        }
    }
    return status;
}

} // namespace cli
