#include "search/StopSearch.h"

#include "network/BusGraph.h"

#include <algorithm>
#include <array>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

namespace search {

namespace {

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
    const std::size_t need = cp < 0x10000 ? 1 : 2;
    if (f.length + need > kMaxFolded) {
        return;
    }
    if (need == 1) {
        f.units[f.length++] = static_cast<char16_t>(cp);
    } else {
        f.units[f.length++] = static_cast<char16_t>(0xD7C0 + (cp >> 10));
        f.units[f.length++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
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
        i += U16_LENGTH(part);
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
            k += U16_LENGTH(c);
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

// Calls onUnit(u) for each folded word unit and onBreak() between words.
template <typename Fold, typename OnUnit, typename OnBreak>
void FoldText(CStringView text, Fold&& fold, OnUnit&& onUnit, OnBreak&& onBreak) {
    for (std::size_t i = 0; i < text.size();) {
        const char16_t u = text[i];
        Folded f;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            f = FoldCodePoint(0x10000 + ((UChar32(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            f.separator = true; // an unpaired surrogate is no letter
            ++i;
        } else {
            f = fold(u);
            ++i;
        }
        if (f.separator) {
            onBreak();
        }
        for (std::size_t k = 0; k < f.length; ++k) {
            onUnit(f.units[k]);
        }
    }
}

std::vector<CString> QueryWords(CStringView typed) {
    std::vector<CString> words(1);
    FoldText(
        typed, [](char16_t u) { return FoldCodePoint(u); },
        [&](char16_t u) { words.back().push_back(u); },
        [&] {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        });
    if (words.back().empty()) {
        words.pop_back();
    }
    return words;
}

CStringView Trimmed(CStringView s) {
    auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0; };
    while (!s.empty() && space(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && space(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

CString FoldForSearch(CStringView text) {
    CString out;
    for (const CString& word : QueryWords(text)) {
        if (!out.empty()) {
            out += u' ';
        }
        out += word;
    }
    return out;
}

StopIndex::StopIndex(const std::vector<CString>& stopNames) : m_names(stopNames) {
    FoldCache cache;
    m_firstWord.reserve(stopNames.size() + 1);
    bool inWord = false;
    auto endWord = [&] {
        if (inWord) {
            m_words.back().length =
                static_cast<std::uint32_t>(m_chars.size()) - m_words.back().offset;
            inWord = false;
        }
    };
    for (const CString& name : stopNames) {
        m_firstWord.push_back(static_cast<std::uint32_t>(m_words.size()));
        FoldText(
            name, [&](char16_t u) -> const Folded& { return cache.Of(u); },
            [&](char16_t u) {
                if (!inWord) {
                    m_words.push_back({static_cast<std::uint32_t>(m_chars.size()), 0});
                    inWord = true;
                }
                m_chars.push_back(u);
            },
            endWord);
        endWord();
    }
    m_firstWord.push_back(static_cast<std::uint32_t>(m_words.size()));
}

StopIndex::StopIndex(const BUS::BusGraph& graph) : StopIndex(graph.m_stopNames) {
    m_generation = graph.Generation();
}

bool StopIndex::IsFor(const BUS::BusGraph& graph) const {
    return m_generation != 0 && m_generation == graph.Generation();
}

std::vector<StopMatch> StopIndex::Find(CStringView typed) const {
    const std::vector<CString> query = QueryWords(typed);
    std::vector<StopMatch> found;
    if (query.empty()) {
        return found;
    }
    const CStringView exact = Trimmed(typed);
    std::array<std::vector<int>, 5> byRank;
    for (std::size_t s = 0; s < m_names.size(); ++s) {
        const std::uint32_t first = m_firstWord[s];
        const std::uint32_t count = m_firstWord[s + 1] - first;
        auto word = [&](std::uint32_t k) {
            const Span& span = m_words[first + k];
            return CStringView(m_chars.data() + span.offset, span.length);
        };
        const int stop = static_cast<int>(s + 1);
        if (m_names[s] == exact) {
            byRank[0].push_back(stop);
            continue;
        }
        if (query.size() <= count) {
            bool prefix = true;
            for (std::size_t k = 0; k + 1 < query.size() && prefix; ++k) {
                prefix = word(static_cast<std::uint32_t>(k)) == query[k];
            }
            const std::size_t last = query.size() - 1;
            const CStringView lastWord = word(static_cast<std::uint32_t>(last));
            if (prefix && lastWord.substr(0, query[last].size()) == query[last]) {
                const bool same = query.size() == count && lastWord == query[last];
                byRank[same ? 1 : 2].push_back(stop);
                continue;
            }
        }
        bool whole = true;
        bool parts = true;
        for (const CString& q : query) {
            bool wholeHere = false;
            bool partHere = false;
            for (std::uint32_t k = 0; k < count && !wholeHere; ++k) {
                const CStringView w = word(k);
                wholeHere = w == q;
                partHere = partHere || w.find(q) != CStringView::npos;
            }
            whole = whole && wholeHere;
            parts = parts && (wholeHere || partHere);
            if (!parts) {
                break;
            }
        }
        if (whole) {
            byRank[3].push_back(stop);
        } else if (parts) {
            byRank[4].push_back(stop);
        }
    }
    for (std::size_t r = 0; r < byRank.size(); ++r) {
        for (const int stop : byRank[r]) {
            found.push_back({stop, static_cast<MatchRank>(r)});
        }
    }
    return found;
}

} // namespace search
