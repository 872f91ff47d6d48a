#pragma once

#include "base/CString.h"

#include <cstdint>
#include <vector>

namespace BUS {
class BusGraph;
class StopTable;
} // namespace BUS

// Finding a stop from a few typed letters.
//
// Names and typed text are read as words. A word's folded form drops letter case, tone and
// vowel marks ("Bến Thành" reads "ben thanh", "Đ" reads "d"), precomposed and decomposed
// writing alike; its marked form keeps the marks and "đ" (letter case still aside). Any run of
// white space and punctuation is one break between words. The words of every name are read
// once per network; each search only compares the typed words with the distinct words of the
// network and then looks the names' words up.
//
// How a typed word can match a word of a name, best first:
//   whole      the same word once folded ("lon" and "Lớn")
//   cut short  the start of the word ("lo" and "Lớn"), as while it is still being typed
//   mended     the word with one typing error mended: one letter added, dropped, replaced, or two
//              neighbours swapped (Damerau's distance, in its restricted form, of 1 between the
//              folded words). Only for words of 4 letters or more, and for a word of 3 letters
//              beside another typed word matched without an error ("giap bac" finds "Giáp Bát";
//              "bac" alone mends nothing). Words with a digit are never mended: a number is a
//              name's number. A word being typed may also be a mended start ("nguyne v").
//   inside     inside a word, not at its start; only for typed words of 2 letters or more
// An abbreviation of the table in StopSearch.cpp ("ĐH", "BV", "BX", "KCN", "CV", "TT", ...)
// matches its words side by side ("ĐH Bách Khoa" finds "Đại học Bách khoa"), and a name's
// abbreviation is matched by the words it stands for ("dai hoc" finds "Trường ĐH Giao thông").
//
// A stop matches when every typed word matches some word of its name. Matches are ranked by
// these keys, each one deciding only between matches equal in all keys before it:
//   1. the name itself (MatchRank::Exact) first
//   2. the weakest way any typed word matched: all whole, some cut short, some mended (mended
//      whole before mended cut short), some inside
//   3. spelledOut: a match without abbreviations before one that needs them
//   4. markMisses: fewer typed words whose marks differ from those of the name's word ("Chợ Lớn"
//      typed so finds "Bến xe Chợ Lớn" before "Cho Lon"). A typed word without any mark (nor
//      "đ") says nothing about marks and never misses: "cho" is how most people type "Chợ".
//   5. the same words as the name and no more (MatchRank::Same) first
//   6. inOrder: the typed words side by side in the name, in the order typed, first
//   7. routes: the stop served by more routes first (the bus station before the shop)
//   8. length: the shorter name (fewer folded letters) first
//   9. the smaller stop number
namespace search {

// What kind of match a stop is. Exact and Same say that the typed text names the stop beyond
// doubt when no other stop reads the same; the others give the weakest way a typed word
// matched. The order of Find is that of the keys above, not of this alone: a Same match whose
// marks differ from those typed follows a Words match that has them.
enum class MatchRank : std::uint8_t {
    Exact,    // the name itself, code unit for code unit (the typed text trimmed)
    Same,     // the same words once folded, in the same order, nothing more
    Words,    // every typed word a whole word of the name
    CutShort, // every typed word whole or cut short, some cut short
    Mended,   // some typed word matched only with a typing error mended
    Inside,   // some typed word only inside a word of the name
};

// One match, with the keys it was ranked by (see above).
struct StopMatch {
    int stop = 0; // stop number, 1 to N
    MatchRank rank = MatchRank::Inside;
    bool spelledOut = false;     // an abbreviation had to be read as its words, or words as one
    std::uint8_t markMisses = 0; // typed words with marks that differ from the name's (to 255)
    bool inOrder = false;        // the typed words stand side by side, in the order typed
    std::uint32_t routes = 0;    // routes serving the stop (0 for an index made from names)
    std::uint32_t length = 0;    // letters of the name once folded
};

// The words of a text in folded form, joined by single blanks: "Bến  Thành!" gives "ben thanh".
CString FoldForSearch(CStringView text);

class StopIndex {
public:
    StopIndex() = default;
    // Reads every name of a stop table (entry k - 1 is stop k); no stop has routes.
    explicit StopIndex(const std::vector<CString>& stopNames);
    explicit StopIndex(const BUS::StopTable& stopNames);
    // Reads a network's stop table and counts the routes of each stop, remembering which state
    // of the network it is for.
    explicit StopIndex(const BUS::BusGraph& graph);

    // The stops whose names match `typed`, best first (see the keys above). Text without any
    // letter or digit matches nothing.
    std::vector<StopMatch> Find(CStringView typed) const;

    std::size_t Size() const { return m_names.size(); }
    // Whether the index was made from `graph` as it is now (see BusGraph::Generation); never
    // for an index made from a bare list of names.
    bool IsFor(const BUS::BusGraph& graph) const;

    struct Word {
        std::uint32_t folded; // position in the folded words
        std::uint32_t marked; // position in the marked words
    };

private:
    template <typename Names>
    void AddNames(const Names& stopNames);

    std::vector<CString> m_names;                // as in the stop table, for the exact match
    std::vector<CString> m_folded;               // every distinct folded word
    std::vector<CString> m_marked;               // every distinct marked word
    std::vector<std::uint32_t> m_foldedOfMarked; // per marked word, its folded word
    std::vector<Word> m_words;                   // the words of all names, name after name
    std::vector<std::uint32_t> m_firstWord;      // per stop: its first word; one more at the end
    // Names with an abbreviation also read as its words (one reading per meaning):
    struct Reading {
        std::uint32_t stop;  // from 0
        std::uint32_t first; // in m_readingWords
        std::uint32_t count;
    };
    std::vector<Reading> m_readings; // in stop order
    std::vector<Word> m_readingWords;
    std::vector<std::uint32_t> m_routes; // per stop
    std::vector<std::uint32_t> m_length; // per stop: folded letters
    std::uint64_t m_generation = 0;      // of the network it was made from; 0: none
};

// Which stop a stop name given as text stands for, where a front end must never answer for a
// stop it only guessed (nalvo-cli): the stop of exactly that name, else the one stop whose name
// is the same words once folded (MatchRank::Same) when no other stop's is ("ba dinh" names no
// stop when both "Ba Đình" and "Bà Đình" exist). Anything weaker names no stop; the best
// matches are then offered instead.
struct StopResolution {
    enum class Kind {
        Exact,     // a stop of exactly that name
        Matched,   // the one stop whose name is the same words once folded
        None,      // no stop matches at all
        Ambiguous, // stops match, but none beyond doubt
    };
    Kind kind = Kind::None;
    int position = -1;           // stop-table position (from 0) for Exact and Matched
    std::vector<int> candidates; // for Ambiguous: stop numbers of the best matches, best first
};

// `maxCandidates` bounds the candidates offered.
StopResolution ResolveStop(const StopIndex& index, CStringView typed,
                           std::size_t maxCandidates = 10);

} // namespace search
