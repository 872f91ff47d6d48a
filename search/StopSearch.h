#pragma once

#include "base/CString.h"

#include <cstdint>
#include <vector>

namespace BUS {
class BusGraph;
}

// Finding a stop from a few typed letters. Names and typed text are compared in a folded form:
// letter case, tone and vowel marks dropped ("Bến Thành" reads "ben thanh", "Đ" reads "d"),
// precomposed and decomposed writing alike, any run of white space and punctuation one break
// between words. The folded names are built once per network; each search only reads them.
namespace search {

// How well a stop's name matches the typed text, best first.
enum class MatchRank : std::uint8_t {
    Exact,  // the name itself, code unit for code unit
    Same,   // the same words once folded
    Prefix, // starts with the typed words (the last one may be cut short)
    Words,  // holds every typed word as a whole word, in any order
    Parts,  // holds every typed word inside one of its words
};

struct StopMatch {
    int stop = 0; // stop number, 1 to N
    MatchRank rank = MatchRank::Parts;
};

// The words of a text in folded form, joined by single blanks: "Bến  Thành!" gives "ben thanh".
CString FoldForSearch(CStringView text);

class StopIndex {
public:
    StopIndex() = default;
    // Folds every name of a stop table (entry k - 1 is stop k).
    explicit StopIndex(const std::vector<CString>& stopNames);
    // The same for a network's stop table, remembering which state of the network it is for.
    explicit StopIndex(const BUS::BusGraph& graph);

    // The stops whose names match `typed`, best rank first, stop-table order within a rank.
    // Text without any letter or digit matches nothing.
    std::vector<StopMatch> Find(CStringView typed) const;

    std::size_t Size() const { return m_names.size(); }
    // Whether the index was made from `graph` as it is now (see BusGraph::Generation); never
    // for an index made from a bare list of names.
    bool IsFor(const BUS::BusGraph& graph) const;

private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::vector<CString> m_names;           // as in the stop table, for the exact match
    CString m_chars;                        // every folded word, one after the other
    std::vector<Span> m_words;              // the words of all names, name after name
    std::vector<std::uint32_t> m_firstWord; // per stop: its first word in m_words; one more at end
    std::uint64_t m_generation = 0;         // of the network it was made from; 0: none
};

} // namespace search
