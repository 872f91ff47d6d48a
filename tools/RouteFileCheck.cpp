/*
 * Reads route files line by line, collects findings about what the reader skips or changes and
 * which names or routes fail to match up, and turns a finished report into text. Checks that need
 * one line run while it is read, and they fill the tables of lines, stops and route numbers.
 * Checks that compare routes or names need those tables complete, so they run after the last file.
 * A stop is known by its id from the name table, which is also its index in the stop table.
 * Findings are sorted by file and line last, because the later checks add them out of order.
 */
#include "tools/RouteFileCheck.h"

#include "base/StringOps.h"
#include "base/Utf8.h"
#include "network/RouteLineReader.h"
#include "network/StopCoordinates.h"
#include "network/StopNameTable.h"
#include "tools/Unicode.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace tools {

namespace {

// Counted in UTF-16 units, not characters; a text of exactly this length is still shown whole.
constexpr std::size_t kShownUnits = 60;

// What the check knows of one stop (one name as the loader reads it).
struct StopInfo {
    // Position in the list of paths given to Run, not a name.
    std::size_t file = 0;
    long line = 0;        // where the name first occurs
    std::size_t uses = 0; // occurrences on all lines
    int route = 0;        // the route of its first line
    // Once set it stays set; further lines of the same route number do not set it.
    bool manyRoutes = false;
    // Empty when the first spelling has no full stop; later spellings of the same name are not
    // looked at.
    CString dottedRaw; // its first spelling, where that holds a full stop
};

// A line kept for the checks that run after reading. Skipped lines get none, so the number of
// entries is the report's line count.
struct LineInfo {
    std::size_t file = 0;
    long line = 0;
    int number = 0;
    // Ids in line order, with repeats and empty names kept, so neighbouring entries are the line's
    // edges.
    std::vector<std::uint32_t> stops;
};

std::string Q(CStringView s) {
    return "'" + text::ToUtf8(s) + "'";
}

// A long text cut to its first units, so that a finding stays one readable line.
std::string Shown(CStringView s) {
    if (s.size() <= kShownUnits) {
        return Q(s);
    }
    std::size_t cut = kShownUnits;
    // The text is longer than 60 units here, so s[59] and s[60] both exist. When s[59] is the
    // first half of a pair, the cut moves to 59 and drops the whole character instead of
    // converting half of it.
    if (utf8::IsHighSurrogate(s[cut - 1])) {
        --cut; // keep a surrogate pair whole
    }
    return "'" + text::ToUtf8(s.substr(0, cut)) + "…'";
}

std::string Ordinal(std::size_t n) {
    // 11, 12 and 13 keep "th" in every hundred: 111 gives 11 here and becomes "111th", while 21
    // falls through to the last digit and becomes "21st".
    const std::size_t tens = n % 100;
    const char* suffix = "th";
    if (tens < 11 || tens > 13) {
        switch (n % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(n) + suffix;
}

std::string Route(int number) {
    return "route " + std::to_string(number);
}

// Every run of white space as one space.
CString CollapseWhiteSpace(CStringView s) {
    // Runs at the ends shrink to one space too and are not trimmed away; a caller that needs bare
    // ends must trim first. A single tab also becomes a space.
    CString out;
    out.reserve(s.size());
    bool inSpace = false;
    for (char16_t c : s) {
        if (text::IsWhiteSpace(c)) {
            if (!inSpace) {
                out.push_back(u' ');
            }
            inSpace = true;
        } else {
            out.push_back(c);
            inSpace = false;
        }
    }
    return out;
}

// Serves one Run: the tables are never cleared, and the report is moved out at the end.
class Checker {
public:
    CheckReport Run(const std::vector<CString>& paths) {
        BUS::RouteLineReader reader;
        BUS::RouteLine line;
        for (std::size_t p = 0; p < paths.size(); ++p) {
            if (!reader.Open(paths[p])) {
                // A file that cannot be opened is noted by its position and the others are still
                // checked. Positions are not renumbered, so a finding's file index matches the
                // caller's list.
                m_report.unopened.push_back(p);
                continue;
            }
            while (reader.Next(line)) {
                CheckLine(p, line);
            }
            reader.Close();
        }
        // These three need all files read: a stop's use count and its manyRoutes flag can change
        // up to the last line.
        CheckRoutes();
        CheckIsolation();
        CheckVariants();
        // Stable, so findings on one line stay in the order they were added, those from reading
        // first. It also hides the arbitrary map order in CheckRoutes, which adds at most one
        // finding per line.
        std::stable_sort(m_report.findings.begin(), m_report.findings.end(),
                         [](const Finding& a, const Finding& b) {
                             return a.file != b.file ? a.file < b.file : a.line < b.line;
                         });
        m_report.lines = m_lines.size();
        m_report.stops = m_stops.size();
        // A member is not moved implicitly on return; without the move the whole report would be
        // copied.
        return std::move(m_report);
    }

private:
    void Add(std::size_t file, long line, std::string_view kind, std::string detail) {
        m_report.findings.push_back(Finding{file, line, kind, std::move(detail)});
    }

    // One line as the loader reads it: why it is skipped, or what it makes of it.
    void CheckLine(std::size_t file, const BUS::RouteLine& line) {
        // Skipped lines return from here, before any table is touched, so they count towards no
        // route, line or stop.
        switch (line.skip) {
        case BUS::LineSkip::Blank:
            Add(file, line.number, kind::kBlankLine,
                line.raw.empty() ? "skipped: the line is empty"
                                 : "skipped: the line holds only white space");
            return;
        case BUS::LineSkip::NoTab:
            // The tab is looked for in the raw line, because the trimmed text has lost it: "12"
            // followed by a single tab has a tab, yet none between a number and stops.
            Add(file, line.number, kind::kNoTab,
                std::string("skipped: no tab between the route number and the stops") +
                    (text::FindUnit(line.raw, u'\t') < line.raw.size()
                         ? " (a tab at either end of the line is trimmed away)"
                         : "") +
                    ": " + Shown(line.text));
            return;
        case BUS::LineSkip::None:
            break;
        }
        const int number = line.route.value;
        CheckNumber(file, line);
        if (line.hasIgnored) {
            Add(file, line.number, kind::kIgnoredField,
                Route(number) + ": what follows the second tab is ignored: " + Shown(line.ignored));
        }
        // Done even for a line without stops, so such a route still counts when CheckIsolation
        // asks whether there is more than one.
        m_routeNumbers.insert(number);
        CheckStopCount(file, line);
        LineInfo info{file, line.number, number, {}};
        info.stops.reserve(line.stops.size());
        // Must run in line order: CheckStop compares each stop with the last id already in
        // info.stops.
        for (std::size_t i = 0; i < line.stops.size(); ++i) {
            CheckStop(file, line, i, info);
        }
        // The sizes are unsigned, so an empty line would wrap round to a huge number without this
        // test. Four stops add three edges; an edge from a stop to itself counts as well.
        if (info.stops.size() > 1) {
            m_report.edges += info.stops.size() - 1;
        }
        m_lines.push_back(std::move(info));
    }

    // A route number that is not what is written: letters or signs in it, or out of range.
    void CheckNumber(std::size_t file, const BUS::RouteLine& line) {
        const int number = line.route.value;
        // Tested before the range, so a field that is both not plain and out of range gives one
        // finding, not two.
        if (!line.route.plain) {
            Add(file, line.number, kind::kNumberNotPlain,
                Q(line.numberField) + " is read as " + Route(number));
        } else if (line.route.clamped) {
            Add(file, line.number, kind::kNumberOutOfRange,
                Q(line.numberField) + " is beyond the int range and is read as " + Route(number));
        }
    }

    // A line without stops, or with one stop and so without an edge.
    void CheckStopCount(std::size_t file, const BUS::RouteLine& line) {
        const int number = line.route.value;
        // Empty names count as stops here; they are reported one by one in CheckStop.
        if (line.stops.empty()) {
            Add(file, line.number, kind::kNoStops,
                Route(number) + ": the stops field is empty; the line has no stops");
        } else if (line.stops.size() == 1) {
            Add(file, line.number, kind::kOneStop,
                Route(number) + ": one stop only (" + Q(line.stops[0]) + "); the line has no edge");
        }
    }

    // Stop `i` of the line: an empty name, a spelling the loader changes, the same stop twice in
    // a row; then the stop is counted.
    void CheckStop(std::size_t file, const BUS::RouteLine& line, std::size_t i, LineInfo& info) {
        const int number = line.route.value;
        // pieces and stops run in parallel: the piece is the text as written, the name is what the
        // loader makes of it.
        const CStringView piece = line.pieces[i];
        const CStringView name = line.stops[i];
        if (name.empty()) {
            std::string why;
            // A piece with text in it, such as ".", lost its name through cleaning, so this is
            // asked before blaming hyphens. For an empty piece the position tells the cause: in
            // "A-" it is the last of two, in "A--B" the middle one of three.
            if (!piece.empty()) {
                why = Q(piece) + " is empty once full stops and white space are removed";
            } else if (i == 0) {
                why = "the stops start with a hyphen";
            } else if (i + 1 == line.pieces.size()) {
                why = "the stops end with a hyphen";
            } else {
                why = "two hyphens in a row";
            }
            Add(file, line.number, kind::kEmptyStop,
                Route(number) + ", stop " + std::to_string(i + 1) + ": an empty name (" + why +
                    ")");
        } else {
            CheckSpelling(file, line.number, piece, name);
        }
        // Empty names are interned like others, so info.stops keeps one id for every position in
        // the line.
        const std::uint32_t id = Intern(name, piece, file, line.number, number);
        // Empty neighbours are left out, being reported already. Positions in the message count
        // from 1: at i = 2 the previous stop is stop 2 and this one stop 3. Three equal names in a
        // row give two findings.
        if (!name.empty() && !info.stops.empty() && info.stops.back() == id) {
            Add(file, line.number, kind::kRepeatedStop,
                Route(number) + ": " + Q(name) + " is stop " + std::to_string(i) + " and stop " +
                    std::to_string(i + 1) + "; the line has an edge from the stop to itself");
        }
        info.stops.push_back(id);
    }

    // What the loader silently changes in a spelling: reported once per spelling.
    void CheckSpelling(std::size_t file, long lineNo, CStringView piece, CStringView name) {
        const bool dotted = piece.find(u'.') != CStringView::npos;
        // " - " is the usual separator: one space on either side of a name is not padding.
        CStringView inner = piece;
        // At most one plain space goes from either end: " A " becomes "A" and is not padded, while
        // "  A " becomes " A" and is. A tab is never taken as the separator's space.
        if (!inner.empty() && inner.front() == u' ') {
            inner.remove_prefix(1);
        }
        if (!inner.empty() && inner.back() == u' ') {
            inner.remove_suffix(1);
        }
        const bool padded = !inner.empty() &&
                            (text::IsWhiteSpace(inner.front()) || text::IsWhiteSpace(inner.back()));
        // The insert runs only for a spelling with something to report, so m_spellings stays free
        // of ordinary names. The key is the piece without its separator spaces, so "A." and " A. "
        // are reported once between them.
        if ((!dotted && !padded) || !m_spellings.insert(CString(inner)).second) {
            return;
        }
        if (dotted) {
            Add(file, lineNo, kind::kFullStopRemoved,
                Q(inner) + " is read as " + Q(name) + ": full stops are removed");
        }
        if (padded) {
            Add(file, lineNo, kind::kPaddedName,
                Q(inner) + " has white space at its ends; it is read as " + Q(name));
        }
    }

    // Gives the stop's id and counts this use. The table growing is the sign of a new name, and
    // m_stops must grow exactly then, or ids would no longer index it.
    std::uint32_t Intern(CStringView name, CStringView raw, std::size_t file, long lineNo,
                         int number) {
        const std::size_t before = m_names.Size();
        const std::uint32_t id = m_names.Intern(name);
        if (m_names.Size() != before) {
            StopInfo info;
            info.file = file;
            info.line = lineNo;
            info.route = number;
            if (raw.find(u'.') != CStringView::npos) {
                info.dottedRaw = raw;
            }
            m_stops.push_back(std::move(info));
        }
        // Taken after the push_back, which may move the elements and leave an earlier reference
        // dangling.
        StopInfo& stop = m_stops[id];
        ++stop.uses;
        if (stop.route != number) {
            stop.manyRoutes = true;
        }
        return id;
    }

    // Groups lines by route number across all files, in reading order within a route. One line or
    // more than two are reported, two being the normal pair: a route with four lines gets findings
    // on its 3rd and 4th.
    void CheckRoutes() {
        std::unordered_map<int, std::vector<std::size_t>> byNumber;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            byNumber[m_lines[i].number].push_back(i);
        }
        for (const auto& [number, lines] : byNumber) {
            if (lines.size() == 1) {
                const LineInfo& only = m_lines[lines[0]];
                Add(only.file, only.line, kind::kRouteOneLine,
                    Route(number) + " has this line only: it has no return direction");
            }
            for (std::size_t k = 2; k < lines.size(); ++k) {
                const LineInfo& extra = m_lines[lines[k]];
                Add(extra.file, extra.line, kind::kRouteExtraLine,
                    Route(number) + " has " + std::to_string(lines.size()) + " lines; this " +
                        Ordinal(k + 1) + " one is never shown as a direction");
            }
        }
        m_report.routes = byNumber.size();
    }

    // A line none of whose stops another route serves cannot be reached from the rest of the
    // network: usually its names are spelled differently there.
    void CheckIsolation() {
        // With a single route number no stop can have a second route, so every line with stops
        // would be reported.
        if (m_routeNumbers.size() < 2) {
            return;
        }
        for (const LineInfo& line : m_lines) {
            // none_of is true for an empty range, so a line without stops would otherwise count as
            // isolated.
            if (line.stops.empty()) {
                continue;
            }
            // This line's own route is one of those serving its stops, so manyRoutes on any of
            // them means that another route meets it there.
            const bool isolated =
                std::none_of(line.stops.begin(), line.stops.end(),
                             [&](std::uint32_t s) { return m_stops[s].manyRoutes; });
            if (isolated) {
                Add(line.file, line.line, kind::kIsolatedLine,
                    Route(line.number) + ": no other route serves " +
                        (line.stops.size() == 1
                             ? std::string("its one stop")
                             : "any of its " + std::to_string(line.stops.size()) + " stops"));
            }
        }
    }

    // The stop a variant is reported against: the most used spelling, then the first met.
    bool Preferred(std::uint32_t a, std::uint32_t b) const {
        // A strict order with no ties between different ids, so the winner of a group does not
        // depend on the order of comparison.
        const StopInfo& x = m_stops[a];
        const StopInfo& y = m_stops[b];
        if (x.uses != y.uses) {
            return x.uses > y.uses;
        }
        return a < b; // ids are given in the order first met
    }

    // Stops whose names differ only in what the eye passes over: Unicode normalisation, white
    // space inside the name, letter case, full stops.
    void CheckVariants() {
        const Variants variants = GroupVariants();
        for (std::uint32_t s = 0; s < m_stops.size(); ++s) {
            // The lookup cannot fail, as GroupVariants enters every folded name. A group of three
            // stops gives two findings, both against the same preferred stop.
            const std::uint32_t ref = variants.groupOf.at(variants.folded[s]);
            if (ref != s) {
                ReportVariant(s, ref, variants);
            }
        }
        CheckFullStopVariants(variants);
    }

    // Each stop's name in the forms that the comparison passes through, and for each folded form
    // the stop its variants are reported against.
    struct Variants {
        // This and the next two are indexed by stop id.
        std::vector<CString> nfc;
        std::vector<CString> spaced; // NFC, every run of white space one space
        std::vector<CString> folded; // that, case folded
        std::unordered_map<CString, std::uint32_t> groupOf;
    };

    Variants GroupVariants() const {
        const std::size_t n = m_stops.size();
        Variants v{std::vector<CString>(n), std::vector<CString>(n), std::vector<CString>(n), {}};
        for (std::uint32_t s = 0; s < n; ++s) {
            v.nfc[s] = unicode::Nfc(m_names.Name(s));
            v.spaced[s] = CollapseWhiteSpace(v.nfc[s]);
            v.folded[s] = unicode::FoldCase(v.spaced[s]);
            // emplace leaves an existing entry alone, so the first stop holds the group until a
            // preferred one takes over: with stop 0 used once and stop 3 four times, the group
            // ends on 3.
            const auto [it, added] = v.groupOf.emplace(v.folded[s], s);
            if (!added && Preferred(s, it->second)) {
                it->second = s;
            }
        }
        return v;
    }

    // Stop `s` is a variant of stop `ref`: the first of the forms in which they are equal names
    // the kind, and the other differences are listed.
    void ReportVariant(std::uint32_t s, std::uint32_t ref, const Variants& v) {
        const CStringView name = m_names.Name(s);
        const CStringView other = m_names.Name(ref);
        const std::string pair =
            Q(name) + " and " + Q(other) + " (line " + std::to_string(m_stops[ref].line) + ")";
        std::string_view found;
        std::string how;
        // The forms are tried from strictest to loosest, and equality in one carries over to the
        // next. Both stops share a folded form, so when the first two tests fail the letter case
        // must differ.
        if (v.nfc[s] == v.nfc[ref]) {
            found = kind::kNormalisationVariant;
            how =
                "differ only in Unicode normalisation (" + Form(name) + " and " + Form(other) + ")";
        } else if (v.spaced[s] == v.spaced[ref]) {
            found = kind::kSpaceVariant;
            how = "differ only in white space inside the name";
            // Compares the names with normalisation left out: if they still differ, it had a part
            // in making them equal.
            if (CollapseWhiteSpace(name) != CollapseWhiteSpace(other)) {
                how += " and in Unicode normalisation";
            }
        } else {
            found = kind::kCaseVariant;
            std::vector<std::string> also;
            // Each test here leaves out one step of the folded form, first the collapsing of white
            // space, then normalisation. Names that now differ needed that step to match, so it is
            // listed.
            if (unicode::FoldCase(v.nfc[s]) != unicode::FoldCase(v.nfc[ref])) {
                also.push_back("white space");
            }
            if (unicode::FoldCase(CollapseWhiteSpace(name)) !=
                unicode::FoldCase(CollapseWhiteSpace(other))) {
                also.push_back("Unicode normalisation");
            }
            how = also.empty() ? "differ only in letter case" : "differ in letter case";
            // The last item is joined with "and", earlier ones with a comma: two items give
            // "differ in letter case, white space and in Unicode normalisation".
            for (std::size_t k = 0; k < also.size(); ++k) {
                how += (k + 1 == also.size() ? " and in " : ", ") + also[k];
            }
        }
        Add(m_stops[s].file, m_stops[s].line, found, pair + " " + how + ": two stops");
    }

    // A full stop joins what it stood between ("TP.HCM" is read as "TPHCM"); read as a space
    // instead, does the name meet another stop?
    void CheckFullStopVariants(const Variants& v) {
        for (std::uint32_t s = 0; s < m_stops.size(); ++s) {
            const CString& raw = m_stops[s].dottedRaw;
            if (raw.empty()) {
                continue;
            }
            CString asSpace = raw;
            std::replace(asSpace.begin(), asSpace.end(), u'.', u' ');
            // Must apply the same steps in the same order as GroupVariants, or the key would miss
            // its group. Trimming comes first because a full stop at an end has just become a
            // space: "TP.HCM." ends up as the folded form of "TP HCM".
            const CString key =
                unicode::FoldCase(CollapseWhiteSpace(unicode::Nfc(text::Trimmed(asSpace))));
            const auto it = v.groupOf.find(key);
            // Landing in the stop's own group is no news: "St. Pier" is read as "St Pier", and
            // with a space for the full stop it collapses to the same name.
            if (it == v.groupOf.end() || it->second == v.groupOf.at(v.folded[s])) {
                continue;
            }
            const std::uint32_t ref = it->second;
            Add(m_stops[s].file, m_stops[s].line, kind::kFullStopVariant,
                Q(m_names.Name(s)) + " (written " + Q(text::Trimmed(raw)) + ") and " +
                    Q(m_names.Name(ref)) + " (line " + std::to_string(m_stops[ref].line) +
                    ") differ in full stops, which are removed: two stops");
        }
    }

    // Any name that is not in NFC is called decomposed, even when only part of it is.
    static std::string Form(CStringView name) {
        return unicode::IsNfc(name) ? "precomposed" : "decomposed";
    }

    CheckReport m_report;
    std::vector<LineInfo> m_lines;
    std::vector<StopInfo> m_stops;
    BUS::StopNameTable m_names; // ids in the order first met, as m_stops
    // Spellings already reported by CheckSpelling, across all files.
    std::unordered_set<CString> m_spellings;
    std::unordered_set<int> m_routeNumbers;
};

} // namespace

// The order here is the order of the counts in the printed summary. A kind left out would still be
// in the total but get no line of its own. The kinds from kUnreadable on are not added by Checker,
// yet a report that holds them must be able to list them.
const std::vector<std::string_view>& AllKinds() {
    static const std::vector<std::string_view> kinds = {
        kind::kBlankLine,
        kind::kNoTab,
        kind::kIgnoredField,
        kind::kNumberNotPlain,
        kind::kNumberOutOfRange,
        kind::kNoStops,
        kind::kOneStop,
        kind::kEmptyStop,
        kind::kRepeatedStop,
        kind::kPaddedName,
        kind::kFullStopRemoved,
        kind::kNormalisationVariant,
        kind::kSpaceVariant,
        kind::kCaseVariant,
        kind::kFullStopVariant,
        kind::kRouteOneLine,
        kind::kRouteExtraLine,
        kind::kIsolatedLine,
        BUS::coordfault::kUnreadable,
        BUS::coordfault::kNoHeader,
        BUS::coordfault::kShortRow,
        BUS::coordfault::kUnknownStop,
        BUS::coordfault::kBadNumber,
        BUS::coordfault::kOutOfRange,
        kind::kNoCoordinates,
        kind::kFarPlatforms,
    };
    return kinds;
}

// Kinds without findings have no entry, so a reader of the map must look them up rather than
// assume they are there.
std::map<std::string_view, std::size_t> CheckReport::CountByKind() const {
    std::map<std::string_view, std::size_t> counts;
    for (const Finding& f : findings) {
        ++counts[f.kind];
    }
    return counts;
}

// Takes a fresh Checker for every call, so nothing carries over from one set of files to the next.
CheckReport CheckRouteFiles(const std::vector<CString>& paths) {
    return Checker().Run(paths);
}

// names must be in the same order as the paths that were checked, since findings hold positions; a
// position beyond its end prints as "?".
std::string FormatCheckReport(const CheckReport& report, const std::vector<std::string>& names) {
    std::string out;
    for (const Finding& f : report.findings) {
        std::string file = f.file < names.size() ? names[f.file] : std::string("?");
        // Such a finding belongs to the coordinates file that goes with the route file, so that
        // path is printed and its line number refers to it.
        if (f.inCoordinates) {
            file = text::ToNativeBytes(BUS::CoordinatesPathFor(text::FromNativeBytes(file)));
        }
        out += file + ":" + std::to_string(f.line) + ": " + std::string(f.kind) + ": " + f.detail +
               "\n";
    }
    using text::Plural;
    out += "Summary: " + Plural(report.routes, "route", "routes") + ", " +
           Plural(report.lines, "line", "lines") + ", " + Plural(report.stops, "stop", "stops") +
           ", " + Plural(report.edges, "edge", "edges") + "\n";
    if (report.findings.empty()) {
        out += "Findings: none\n";
        return out;
    }
    out += "Findings: " + std::to_string(report.findings.size()) + "\n";
    const auto counts = report.CountByKind();
    // Walks the fixed list rather than the map, whose order would be alphabetical, and leaves out
    // kinds with no findings.
    for (std::string_view k : AllKinds()) {
        if (const auto it = counts.find(k); it != counts.end()) {
            out += "  " + std::string(k) + ": " + std::to_string(it->second) + "\n";
        }
    }
    return out;
}

} // namespace tools
