#include "search/StopSearch.h"

#include "base/StringOps.h"
#include "base/Utf8.h"
#include "network/BusGraph.h"
#include "search/Places.h"

#include <algorithm>
#include <array>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace search {

namespace {

// The common abbreviations of Vietnamese stop names, folded, with the words they stand for.
// Only abbreviations that no Vietnamese word starts with are here, so that reading one as its
// words never pushes aside the word a traveller is still typing ("th" and "ng" are missing for
// that reason). An abbreviation with two meanings lists both.
struct Abbreviation {
    const char16_t* abbreviation;
    std::array<const char16_t*, 2> meanings;
};
constexpr std::array kAbbreviations = {
    Abbreviation{u"bd", {u"Bưu điện", nullptr}},
    Abbreviation{u"bv", {u"Bệnh viện", nullptr}},
    Abbreviation{u"bx", {u"Bến xe", nullptr}},
    Abbreviation{u"cc", {u"Chung cư", nullptr}},
    Abbreviation{u"cd", {u"Cao đẳng", nullptr}},
    Abbreviation{u"cv", {u"Công viên", nullptr}},
    Abbreviation{u"cx", {u"Cư xá", nullptr}},
    Abbreviation{u"dh", {u"Đại học", nullptr}},
    Abbreviation{u"dhqg", {u"Đại học Quốc gia", nullptr}},
    Abbreviation{u"hcm", {u"Hồ Chí Minh", nullptr}},
    Abbreviation{u"kcn", {u"Khu công nghiệp", nullptr}},
    Abbreviation{u"kdc", {u"Khu dân cư", nullptr}},
    Abbreviation{u"kdl", {u"Khu du lịch", nullptr}},
    Abbreviation{u"kdt", {u"Khu đô thị", nullptr}},
    Abbreviation{u"ktx", {u"Ký túc xá", nullptr}},
    Abbreviation{u"nvh", {u"Nhà văn hóa", nullptr}},
    Abbreviation{u"thcs", {u"Trung học cơ sở", nullptr}},
    Abbreviation{u"thpt", {u"Trung học phổ thông", nullptr}},
    Abbreviation{u"tp", {u"Thành phố", nullptr}},
    Abbreviation{u"tt", {u"Trung tâm", u"Thị trấn"}},
    Abbreviation{u"tttm", {u"Trung tâm thương mại", nullptr}},
    Abbreviation{u"ubnd", {u"Ủy ban nhân dân", nullptr}},
};

// How a typed word matched a word of a name, best first.
enum Kind : std::uint8_t {
    kWhole,
    kCutShort,
    kMended,
    kMendedCutShort,
    kInside,
    kNone,
};

// Letters a typed word needs before a typing error in it is mended; a shorter word of
// kShortMend letters only beside a word matched without one.
constexpr std::size_t kMendLetters = 4;
constexpr std::size_t kShortMend = 3;
// Letters a typed word needs to be found inside a word.
constexpr std::size_t kInsideLetters = 2;
// Readings of one text or one name at most, when several abbreviations multiply them.
constexpr std::size_t kMaxReadings = 8;
// Different words a typed text may hold; a longer text (no name is typed so) matches nothing,
// which bounds the work a pasted page can cause.
constexpr std::size_t kMaxTypedWords = 64;

constexpr std::size_t kMaxFolded = 4;

// What one code point becomes in folded form: nothing (a mark), a word separator, or up to a
// few word units. Decomposition gives the base letter and its marks (fully: "ế" is e, circumflex
// and acute); the marks go; case is folded; "đ" has no decomposition and becomes "d" by rule.
struct Folded {
    std::array<char16_t, kMaxFolded> units{};
    std::uint8_t length = 0;
    bool separator = false;
};

void AppendFoldedUnit(Folded& f, UChar32 cp) {
    if (cp == 0x0111) { // đ, also what Đ folds to
        cp = u'd';
    }
    if (!u_isalnum(cp)) {
        if (f.length == 0) {
            f.separator = true;
        }
        return;
    }
    const std::size_t need = utf8::UnitsOf(static_cast<char32_t>(cp));
    if (f.length + need > kMaxFolded) {
        return;
    }
    if (need == 1) {
        f.units[f.length++] = static_cast<char16_t>(cp);
    } else {
        f.units[f.length++] = utf8::HighSurrogateOf(static_cast<char32_t>(cp));
        f.units[f.length++] = utf8::LowSurrogateOf(static_cast<char32_t>(cp));
    }
}

Folded FoldCodePoint(UChar32 cp) {
    Folded f;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed;
    if (U_FAILURE(status) || nfd == nullptr || !nfd->getDecomposition(cp, decomposed)) {
        decomposed = icu::UnicodeString(cp);
    }
    bool sawBase = false;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 part = decomposed.char32At(i);
        i += static_cast<int32_t>(utf8::UnitsOf(static_cast<char32_t>(part)));
        const int8_t type = u_charType(part);
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK) {
            continue;
        }
        sawBase = true;
        // Full case folding may give more than one code point ("ß" gives "ss").
        icu::UnicodeString lower(part);
        lower.foldCase();
        for (int32_t k = 0; k < lower.length();) {
            const UChar32 c = lower.char32At(k);
            k += static_cast<int32_t>(utf8::UnitsOf(static_cast<char32_t>(c)));
            AppendFoldedUnit(f, c);
        }
    }
    if (!sawBase) {
        f.separator = false; // a mark alone: nothing at all
    }
    return f;
}

// Folded forms of the Basic Multilingual Plane, worked out when first met.
class FoldCache {
public:
    const Folded& Of(char16_t unit) {
        if (!m_known[unit]) {
            m_table[unit] = FoldCodePoint(unit);
            m_known[unit] = true;
        }
        return m_table[unit];
    }

private:
    std::vector<Folded> m_table = std::vector<Folded>(0x10000);
    std::vector<bool> m_known = std::vector<bool>(0x10000, false);
};

// Splits a text into its words as written (letters with their marks), calling
// onWord(written, folded) for each: `written` is the word's code units, from its first letter
// to its last letter or mark; `folded` its folded form.
template <typename Fold, typename OnWord>
void ForEachWord(CStringView text, Fold&& fold, OnWord&& onWord) {
    CString written;
    CString folded;
    auto flush = [&] {
        if (!folded.empty()) {
            onWord(CStringView(written), CStringView(folded));
        }
        written.clear();
        folded.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char16_t u = text[i];
        Folded f;
        std::size_t units = 1;
        if (utf8::IsHighSurrogate(u) && i + 1 < text.size() && utf8::IsLowSurrogate(text[i + 1])) {
            f = FoldCodePoint(static_cast<UChar32>(utf8::CombineSurrogates(u, text[i + 1])));
            units = 2;
        } else if (utf8::IsSurrogate(u)) {
            f.separator = true; // an unpaired surrogate is no letter
        } else {
            f = fold(u);
        }
        if (f.separator) {
            flush();
        } else if (f.length > 0 || !folded.empty()) { // a mark belongs to the letter before it
            written.append(text.substr(i, units));
            folded.append(f.units.data(), f.length);
        }
        i += units;
    }
    flush();
}

// The marked form of a word as written: canonical decomposition, case folded, marks kept, "đ"
// kept; what is neither a letter, a digit nor a mark goes, as in the folded form.
CString MarkedForm(CStringView written) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString s(false, written.data(), static_cast<int32_t>(written.size()));
    if (U_SUCCESS(status) && nfd != nullptr) {
        s = nfd->normalize(s, status);
        s.foldCase();
        UErrorCode again = U_ZERO_ERROR;
        const icu::UnicodeString decomposed = nfd->normalize(s, again);
        if (U_SUCCESS(again)) {
            s = decomposed;
        }
    } else {
        s.foldCase();
    }
    CString out;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 cp = s.char32At(i);
        i += static_cast<int32_t>(utf8::UnitsOf(static_cast<char32_t>(cp)));
        const int8_t type = u_charType(cp);
        if (u_isalnum(cp) || type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK) {
            utf8::AppendCodePoint(out, static_cast<char32_t>(cp));
        }
    }
    return out;
}

Folded FoldUncached(char16_t u) {
    return FoldCodePoint(u);
}

struct TypedWord {
    CString folded;
    CString marked;
};

std::vector<TypedWord> ReadWords(CStringView text) {
    std::vector<TypedWord> words;
    ForEachWord(text, FoldUncached, [&](CStringView written, CStringView folded) {
        words.push_back({CString(folded), MarkedForm(written)});
    });
    return words;
}

bool HasDigit(CStringView word) {
    return std::any_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Whether `a` becomes `b` by at most one letter added, dropped or replaced, or two neighbours
// swapped.
bool WithinOneEdit(CStringView a, CStringView b) {
    if (a.size() > b.size()) {
        std::swap(a, b);
    }
    if (b.size() - a.size() > 1) {
        return false;
    }
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) {
        ++i;
    }
    if (i == a.size()) {
        return true; // equal, or one letter added at the end
    }
    if (a.size() == b.size()) {
        if (a.substr(i + 1) == b.substr(i + 1)) {
            return true; // replaced
        }
        return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
               a.substr(i + 2) == b.substr(i + 2); // swapped
    }
    return a.substr(i) == b.substr(i + 1); // one letter added in b
}

// How the typed word `q` matches the name's word `w` (both folded).
Kind Match(CStringView q, CStringView w, bool mend, bool mendShort) {
    if (w.size() >= q.size() && w.compare(0, q.size(), q) == 0) {
        return w.size() == q.size() ? kWhole : kCutShort;
    }
    if (mend || mendShort) {
        if (WithinOneEdit(q, w)) {
            return kMended;
        }
        if (mend) {
            // The start of the word, of the typed word's length or one letter more or less.
            for (std::size_t n = q.size() - 1; n <= q.size() + 1 && n < w.size(); ++n) {
                if (WithinOneEdit(q, w.substr(0, n))) {
                    return kMendedCutShort;
                }
            }
        }
    }
    if (q.size() >= kInsideLetters && w.find(q) != CStringView::npos) {
        return kInside;
    }
    return kNone;
}

MatchRank RankOf(Kind weakest) {
    switch (weakest) {
    case kWhole:
        return MatchRank::Words;
    case kCutShort:
        return MatchRank::CutShort;
    case kMended:
    case kMendedCutShort:
        return MatchRank::Mended;
    default:
        return MatchRank::Inside;
    }
}

} // namespace

CString FoldForSearch(CStringView text) {
    CString out;
    for (const TypedWord& word : ReadWords(text)) {
        if (!out.empty()) {
            out += u' ';
        }
        out += word.folded;
    }
    return out;
}

namespace {

const Abbreviation* FindAbbreviation(CStringView folded) {
    for (const Abbreviation& a : kAbbreviations) {
        if (folded == a.abbreviation) {
            return &a;
        }
    }
    return nullptr;
}

// The words of the index, each distinct folded and marked form once.
class WordTable {
public:
    WordTable(std::vector<CString>& folded, std::vector<CString>& marked,
              std::vector<std::uint32_t>& foldedOfMarked)
        : m_folded(folded), m_marked(marked), m_foldedOfMarked(foldedOfMarked) {}

    StopIndex::Word Add(CStringView written, CStringView folded) {
        m_key.assign(written);
        const auto known = m_byWritten.find(m_key);
        if (known != m_byWritten.end()) {
            return known->second;
        }
        const std::uint32_t f = Intern(m_foldedIds, m_folded, CString(folded));
        if (f == m_abbreviationOf.size()) {
            m_abbreviationOf.push_back(FindAbbreviation(folded));
        }
        const CString marked = MarkedForm(written);
        const auto [at, added] =
            m_markedIds.try_emplace(marked, static_cast<std::uint32_t>(m_marked.size()));
        if (added) {
            m_marked.push_back(marked);
            m_foldedOfMarked.push_back(f);
        }
        const StopIndex::Word word{f, at->second};
        m_byWritten.emplace(m_key, word);
        return word;
    }

    // The abbreviation a folded word of the table is, or null.
    const Abbreviation* AbbreviationOf(std::uint32_t folded) const {
        return m_abbreviationOf[folded];
    }

private:
    static std::uint32_t Intern(std::unordered_map<CString, std::uint32_t>& ids,
                                std::vector<CString>& list, CString word) {
        const auto [at, added] = ids.try_emplace(word, static_cast<std::uint32_t>(list.size()));
        if (added) {
            list.push_back(std::move(word));
        }
        return at->second;
    }

    std::vector<CString>& m_folded;
    std::vector<CString>& m_marked;
    std::vector<std::uint32_t>& m_foldedOfMarked;
    std::vector<const Abbreviation*> m_abbreviationOf; // per folded word
    std::unordered_map<CString, StopIndex::Word> m_byWritten;
    std::unordered_map<CString, std::uint32_t> m_foldedIds;
    std::unordered_map<CString, std::uint32_t> m_markedIds;
    CString m_key;
};

// Every way of reading `words`, each abbreviation once as itself and once per meaning (the
// meanings' words from `meaningWords`); the first reading is the words as they are. At most
// kMaxReadings.
template <typename Item, typename IsAbbreviation, typename Meaning>
std::vector<std::pair<std::vector<Item>, bool>>
Readings(const std::vector<Item>& words, IsAbbreviation&& abbreviationOf, Meaning&& meaningWords) {
    std::vector<std::pair<std::vector<Item>, bool>> readings(1);
    for (const Item& word : words) {
        const Abbreviation* a = abbreviationOf(word);
        const std::size_t before = readings.size();
        if (a != nullptr) {
            for (const char16_t* meaning : a->meanings) {
                for (std::size_t r = 0; meaning != nullptr && r < before; ++r) {
                    if (readings.size() == kMaxReadings) {
                        break;
                    }
                    auto copy = readings[r];
                    meaningWords(meaning, copy.first);
                    copy.second = true;
                    readings.push_back(std::move(copy));
                }
            }
        }
        for (std::size_t r = 0; r < before; ++r) {
            readings[r].first.push_back(word);
        }
    }
    return readings;
}

} // namespace

StopIndex::StopIndex(const std::vector<CString>& stopNames) {
    AddNames(stopNames);
    m_routes.assign(stopNames.size(), 0);
}

StopIndex::StopIndex(const BUS::StopTable& stopNames) {
    AddNames(stopNames);
    m_routes.assign(stopNames.size(), 0);
}

StopIndex::StopIndex(const BUS::BusGraph& graph) : m_generation(graph.Generation()) {
    AddNames(graph.m_stopNames);
    m_routes = CountStopUsage(graph).routes;
}

template <typename Names>
void StopIndex::AddNames(const Names& stopNames) {
    m_names.assign(stopNames.begin(), stopNames.end());
    FoldCache cache;
    auto fold = [&](char16_t u) -> const Folded& { return cache.Of(u); };
    WordTable table(m_folded, m_marked, m_foldedOfMarked);
    m_firstWord.reserve(stopNames.size() + 1);
    m_length.reserve(stopNames.size());
    std::vector<Word> words;
    for (std::size_t s = 0; s < stopNames.size(); ++s) {
        m_firstWord.push_back(static_cast<std::uint32_t>(m_words.size()));
        std::uint32_t letters = 0;
        bool abbreviated = false;
        ForEachWord(stopNames[s], fold, [&](CStringView written, CStringView folded) {
            m_words.push_back(table.Add(written, folded));
            letters += static_cast<std::uint32_t>(folded.size());
            abbreviated = abbreviated || table.AbbreviationOf(m_words.back().folded) != nullptr;
        });
        m_length.push_back(letters);
        if (!abbreviated) {
            continue;
        }
        // A name with abbreviations is also read with their words.
        words.assign(m_words.begin() + m_firstWord.back(), m_words.end());
        const auto readings = Readings(
            words, [&](const Word& w) { return table.AbbreviationOf(w.folded); },
            [&](const char16_t* meaning, std::vector<Word>& out) {
                ForEachWord(meaning, fold, [&](CStringView written, CStringView folded) {
                    out.push_back(table.Add(written, folded));
                });
            });
        for (std::size_t r = 1; r < readings.size(); ++r) {
            m_readings.push_back({static_cast<std::uint32_t>(s),
                                  static_cast<std::uint32_t>(m_readingWords.size()),
                                  static_cast<std::uint32_t>(readings[r].first.size())});
            m_readingWords.insert(m_readingWords.end(), readings[r].first.begin(),
                                  readings[r].first.end());
        }
    }
    m_firstWord.push_back(static_cast<std::uint32_t>(m_words.size()));
}

bool StopIndex::IsFor(const BUS::BusGraph& graph) const {
    return m_generation != 0 && m_generation == graph.Generation();
}

namespace {

// One typed word, as compared with every word of the index.
struct QueryWord {
    std::vector<std::uint8_t> kind;  // per folded word of the index
    std::vector<std::uint8_t> marks; // per marked word: its marks are those typed
    bool hasMarks = false;           // typed with a mark; a word without says nothing of them
    bool mendShort = false;          // may be mended only beside a word matched without error
};

// An item of one reading of the typed text: a typed word, or the words an abbreviation
// stands for, which must stand side by side in the name.
struct Item {
    int word = -1;                     // its table among the typed words; -1 for a phrase
    std::vector<std::uint32_t> phrase; // folded words
};

struct Evaluation {
    bool matched = false;
    bool same = false;
    Kind weakest = kWhole;
    std::uint32_t markMisses = 0;
    bool inOrder = false;
};

// Whether `phrase` stands in `name` from position `at`.
bool PhraseAt(const std::vector<std::uint32_t>& phrase, const StopIndex::Word* name,
              std::size_t count, std::size_t at) {
    if (at + phrase.size() > count) {
        return false;
    }
    for (std::size_t k = 0; k < phrase.size(); ++k) {
        if (name[at + k].folded != phrase[k]) {
            return false;
        }
    }
    return true;
}

Evaluation Evaluate(const std::vector<Item>& items, const std::vector<QueryWord>& query,
                    const StopIndex::Word* name, std::size_t count, bool literal) {
    Evaluation e;
    bool shortMended = false;
    bool someWithoutError = false;
    for (const Item& item : items) {
        if (item.word < 0) {
            bool found = false;
            for (std::size_t at = 0; at < count && !found; ++at) {
                found = PhraseAt(item.phrase, name, count, at);
            }
            if (!found) {
                return e;
            }
            someWithoutError = true;
            continue;
        }
        const QueryWord& q = query[static_cast<std::size_t>(item.word)];
        Kind best = kNone;
        bool marks = false;
        for (std::size_t k = 0; k < count; ++k) {
            const auto kind = static_cast<Kind>(q.kind[name[k].folded]);
            if (kind > best || kind == kNone) {
                continue;
            }
            const bool marksHere = kind <= kCutShort && q.marks[name[k].marked] != 0;
            if (kind < best) {
                best = kind;
                marks = marksHere;
            } else {
                marks = marks || marksHere;
            }
        }
        if (best == kNone) {
            return e;
        }
        shortMended = shortMended || (best == kMended && q.mendShort);
        someWithoutError = someWithoutError || best <= kCutShort;
        e.weakest = std::max(e.weakest, best);
        e.markMisses += marks || !q.hasMarks ? 0 : 1;
    }
    if (shortMended && !someWithoutError) {
        return e;
    }
    e.matched = true;
    // Side by side in the order typed: each item where the one before it ends.
    for (std::size_t start = 0; start < count && !e.inOrder; ++start) {
        std::size_t at = start;
        bool fits = true;
        for (const Item& item : items) {
            if (item.word < 0) {
                fits = PhraseAt(item.phrase, name, count, at);
                at += item.phrase.size();
            } else {
                fits = at < count &&
                       query[static_cast<std::size_t>(item.word)].kind[name[at].folded] != kNone;
                ++at;
            }
            if (!fits) {
                break;
            }
        }
        e.inOrder = fits;
    }
    if (literal && e.weakest == kWhole && items.size() == count) {
        e.same = true;
        for (std::size_t k = 0; k < count && e.same; ++k) {
            e.same = items[k].word >= 0 &&
                     query[static_cast<std::size_t>(items[k].word)].kind[name[k].folded] == kWhole;
        }
    }
    return e;
}

// The sort key of a match: smaller is better, the keys of the header in their order.
std::uint64_t SortKey(const StopMatch& m, Kind weakest) {
    constexpr std::uint64_t kRoutesCap = (1u << 20) - 1;
    constexpr std::uint64_t kLengthCap = (1u << 20) - 1;
    std::uint64_t key = m.rank == MatchRank::Exact ? 0 : 1;
    key = (key << 3) | static_cast<std::uint64_t>(weakest);
    key = (key << 1) | (m.spelledOut ? 1 : 0);
    key = (key << 8) | m.markMisses;
    key = (key << 1) | (m.rank == MatchRank::Same || m.rank == MatchRank::Exact ? 0 : 1);
    key = (key << 1) | (m.inOrder ? 0 : 1);
    key = (key << 20) | (kRoutesCap - std::min<std::uint64_t>(m.routes, kRoutesCap));
    key = (key << 20) | std::min<std::uint64_t>(m.length, kLengthCap);
    return key;
}

} // namespace

std::vector<StopMatch> StopIndex::Find(CStringView typed) const {
    std::vector<StopMatch> found;
    const std::vector<TypedWord> typedWords = ReadWords(typed);
    if (typedWords.empty() || m_names.empty()) {
        return found;
    }

    // Each distinct typed word against every word of the index; the readings' items point
    // into these tables.
    std::vector<QueryWord> query;
    std::vector<Item> literal;
    std::unordered_map<CString, int> tableOf; // folded and marked form, a blank between
    for (const TypedWord& t : typedWords) {
        const auto [known, added] =
            tableOf.try_emplace(t.folded + u' ' + t.marked, static_cast<int>(query.size()));
        literal.push_back({known->second, {}});
        if (!added) {
            continue;
        }
        if (query.size() == kMaxTypedWords) {
            return found;
        }
        QueryWord& q = query.emplace_back();
        const bool digits = HasDigit(t.folded);
        const bool mend = !digits && t.folded.size() >= kMendLetters;
        q.mendShort = !digits && t.folded.size() == kShortMend && typedWords.size() > 1;
        q.hasMarks = t.marked != t.folded;
        q.kind.resize(m_folded.size());
        for (std::size_t w = 0; w < m_folded.size(); ++w) {
            const bool wordDigits = (mend || q.mendShort) && HasDigit(m_folded[w]);
            q.kind[w] =
                Match(t.folded, m_folded[w], mend && !wordDigits, q.mendShort && !wordDigits);
        }
        q.marks.resize(m_marked.size());
        for (std::size_t m = 0; m < m_marked.size() && q.hasMarks; ++m) {
            const auto kind = static_cast<Kind>(q.kind[m_foldedOfMarked[m]]);
            const CString& w = m_marked[m];
            q.marks[m] = (kind == kWhole && w == t.marked) ||
                         (kind == kCutShort && w.compare(0, t.marked.size(), t.marked) == 0);
        }
    }

    // The readings of the typed text: its words, then with abbreviations read as their words.
    const auto readings = Readings(
        literal,
        [&](const Item& item) { // an item of `literal`, whose position is the typed word's
            const auto at = static_cast<std::size_t>(&item - literal.data());
            return FindAbbreviation(typedWords[at].folded);
        },
        [&](const char16_t* meaning, std::vector<Item>& out) {
            Item phrase;
            for (const TypedWord& w : ReadWords(meaning)) {
                const auto at = std::find(m_folded.begin(), m_folded.end(), w.folded);
                phrase.phrase.push_back(static_cast<std::uint32_t>(at - m_folded.begin()));
            }
            out.push_back(std::move(phrase));
        });
    // A phrase with a word no name holds can match nothing.
    std::vector<std::pair<const std::vector<Item>*, bool>> usable;
    for (const auto& [items, spelled] : readings) {
        const bool known = std::all_of(items.begin(), items.end(), [&](const Item& item) {
            return std::all_of(item.phrase.begin(), item.phrase.end(),
                               [&](std::uint32_t f) { return f < m_folded.size(); });
        });
        if (known) {
            usable.emplace_back(&items, spelled);
        }
    }

    const CStringView exact = text::Trimmed(typed);
    struct Candidate {
        std::uint64_t key;
        StopMatch match;
    };
    std::vector<Candidate> candidates;
    std::size_t reading = 0; // next name reading to consider
    for (std::size_t s = 0; s < m_names.size(); ++s) {
        const Word* words = m_words.data() + m_firstWord[s];
        const std::size_t count = m_firstWord[s + 1] - m_firstWord[s];
        bool have = false;
        StopMatch best;
        std::uint64_t bestKey = 0;
        auto consider = [&](const Evaluation& e, bool spelled) {
            if (!e.matched) {
                return;
            }
            StopMatch m;
            m.stop = static_cast<int>(s + 1);
            m.rank = e.same ? (m_names[s] == exact ? MatchRank::Exact : MatchRank::Same)
                            : RankOf(e.weakest);
            m.spelledOut = spelled;
            m.markMisses = static_cast<std::uint8_t>(std::min<std::uint32_t>(e.markMisses, 255));
            m.inOrder = e.inOrder;
            m.routes = m_routes[s];
            m.length = m_length[s];
            const std::uint64_t key = SortKey(m, e.weakest);
            if (!have || key < bestKey) {
                have = true;
                best = m;
                bestKey = key;
            }
        };
        for (const auto& [items, spelled] : usable) {
            consider(Evaluate(*items, query, words, count, !spelled), spelled);
        }
        while (reading < m_readings.size() && m_readings[reading].stop < s) {
            ++reading;
        }
        for (std::size_t r = reading; r < m_readings.size() && m_readings[r].stop == s; ++r) {
            const Word* alternative = m_readingWords.data() + m_readings[r].first;
            for (const auto& [items, spelled] : usable) {
                consider(Evaluate(*items, query, alternative, m_readings[r].count, false), true);
            }
        }
        if (have) {
            candidates.push_back({bestKey, best});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.key != b.key ? a.key < b.key : a.match.stop < b.match.stop;
    });
    found.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        found.push_back(c.match);
    }
    return found;
}

StopResolution ResolveStop(const StopIndex& index, CStringView typed, std::size_t maxCandidates) {
    StopResolution out;
    const std::vector<StopMatch> matches = index.Find(typed);
    if (matches.empty()) {
        return out;
    }
    if (matches.front().rank == MatchRank::Exact) {
        out.kind = StopResolution::Kind::Exact;
        out.position = matches.front().stop - 1;
        return out;
    }
    // A name the same once folded may follow matches whose marks are closer to those typed.
    const auto isSame = [](const StopMatch& m) { return m.rank == MatchRank::Same; };
    const auto same = std::find_if(matches.begin(), matches.end(), isSame);
    if (same != matches.end() && std::count_if(same, matches.end(), isSame) == 1) {
        out.kind = StopResolution::Kind::Matched;
        out.position = same->stop - 1;
        return out;
    }
    out.kind = StopResolution::Kind::Ambiguous;
    for (std::size_t k = 0; k < matches.size() && k < maxCandidates; ++k) {
        out.candidates.push_back(matches[k].stop);
    }
    return out;
}

} // namespace search
