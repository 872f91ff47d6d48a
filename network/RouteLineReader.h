#pragma once

#include "base/CString.h"
#include "base/StringOps.h"
#include "network/TextFile.h"

#include <vector>

namespace BUS {

// Why a line of a route file gives no route line.
enum class LineSkip {
    None,  // it is a route line
    Blank, // nothing is left once white space is trimmed from both ends
    NoTab, // once trimmed it holds no tab between a route number and the stops
};

// One line of a route file as the loader reads it. The views point into the reader and stay
// valid until its next Next or Close.
struct RouteLine {
    long number = 0;  // line number in the file, from 1
    CStringView raw;  // as read, without its line end
    CStringView text; // trimmed of white space at both ends: what the rules below are applied to
    LineSkip skip = LineSkip::Blank;

    // The rest is set for a route line only.
    CStringView numberField; // what precedes the first tab
    text::IntReading route;  // the route number read from it
    CStringView stopsField;  // from the first tab to the second, or to the end
    bool hasIgnored = false; // a second tab: what follows it is ignored
    CStringView ignored;     // what follows the second tab
    // The stops field cut at every hyphen, as written (none when the field is empty), and the
    // stop name the loader makes of each piece (CleanStopName).
    std::vector<CStringView> pieces;
    std::vector<CStringView> stops;
};

// Reads a route file line by line as the loader does: the one place that says what a line of a
// route file means, for the loader and for anything that reports on route files.
class RouteLineReader {
public:
    // False when the file cannot be read (see TextFile::Open).
    bool Open(const CString& path);
    void Close();
    std::size_t SizeInBytes() const { return m_file.SizeInBytes(); }
    // Reads the next line into `line`, whatever it holds; false at the end of the file.
    bool Next(RouteLine& line);

private:
    void CutStops(RouteLine& line);

    TextFile m_file;
    long m_lineNumber = 0;
    CString m_room; // the names of the current line that lose full stops
};

} // namespace BUS
