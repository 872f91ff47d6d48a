#include "tools/Csv.h"

#include "base/StringOps.h"

#include <algorithm>

namespace tools {

namespace {

constexpr std::size_t kBlock = std::size_t(1) << 20;

} // namespace

CsvReader::CsvReader(ByteStream& in, std::string name, const FeedLimits& limits)
    : m_in(in), m_name(std::move(name)), m_limits(limits), m_buf(std::make_unique<char[]>(kBlock)) {
    // A UTF-8 order mark is not part of the first column's name.
    if (Peek() == 0xEF && m_len - m_pos >= 3 && m_buf[m_pos + 1] == '\xBB' &&
        m_buf[m_pos + 2] == '\xBF') {
        m_pos += 3;
    }
}

bool CsvReader::Refill() {
    if (m_atEnd) {
        return false;
    }
    // Keep reading until the block holds at least the three bytes of an order mark or the end.
    m_pos = 0;
    m_len = 0;
    while (m_len < 3) {
        std::size_t got = 0;
        try {
            got = m_in.Read(m_buf.get() + m_len, kBlock - m_len);
        } catch (const LimitError& e) {
            Fail(e.what());
        }
        if (got == 0) {
            m_atEnd = true;
            break;
        }
        m_len += got;
    }
    return m_len > 0;
}

void CsvReader::Fail(const std::string& message) const {
    throw LimitError(m_name + ":" + std::to_string(m_nextLine) + ": " + message);
}

// Called as a field grows: a field or record past its limit ends the reading at once, before
// it can take more memory.
void CsvReader::CheckField(std::size_t fieldStart) {
    if (m_chars.size() - fieldStart > m_limits.fieldBytes) {
        Fail("a field is longer than " + FormatBytes(m_limits.fieldBytes) +
             ", which no real feed's is");
    }
    if (m_chars.size() > m_limits.recordBytes) {
        Fail("a record is longer than " + FormatBytes(m_limits.recordBytes) +
             ", which no real feed's is");
    }
}

bool CsvReader::Next() {
    for (;;) {
        m_chars.clear();
        m_ends.clear();
        int c = Get();
        if (c < 0) {
            return false;
        }
        m_line = m_nextLine;
        bool quotedAny = false;
        for (;;) {
            // One field; `c` is its first character.
            const std::size_t fieldStart = m_chars.size();
            if (m_ends.size() >= m_limits.recordFields) {
                Fail("a record has more than " + std::to_string(m_limits.recordFields) +
                     " fields, which no real feed's has");
            }
            if (c == '"') {
                quotedAny = true;
                for (;;) {
                    c = Get();
                    if (c < 0) {
                        throw FeedError(
                            m_name + ":" + std::to_string(m_line) +
                            ": a quoted field is not closed before the end of the file");
                    }
                    if (c == '"') {
                        if (Peek() == '"') {
                            Get();
                            m_chars.push_back('"');
                            continue;
                        }
                        break;
                    }
                    if (c == '\n' || (c == '\r' && Peek() != '\n')) {
                        ++m_nextLine;
                    }
                    m_chars.push_back(static_cast<char>(c));
                    CheckField(fieldStart);
                }
                c = Get();
            }
            // Unquoted text, or what follows a closing quote before the next comma (kept as it
            // is: feeds in the wild write `"a"b` now and then).
            while (c >= 0 && c != ',' && c != '\n' && c != '\r') {
                // Copy a run at once; this is the hot loop for large stop_times files.
                const char* start = m_buf.get() + m_pos - 1;
                const char* end = m_buf.get() + m_len;
                const char* p = start;
                while (p != end && *p != ',' && *p != '\n' && *p != '\r') {
                    ++p;
                }
                m_chars.append(start, static_cast<std::size_t>(p - start));
                CheckField(fieldStart);
                m_pos = static_cast<std::size_t>(p - m_buf.get());
                c = Get();
            }
            m_ends.push_back(m_chars.size());
            if (c == ',') {
                c = Get();
                if (c < 0 || c == '\n' || c == '\r') {
                    // A comma at the end of the record leaves an empty last field.
                    m_ends.push_back(m_chars.size());
                } else {
                    continue;
                }
            }
            if (c == '\r' && Peek() == '\n') {
                Get();
            }
            if (c >= 0) {
                ++m_nextLine;
            }
            break;
        }
        if (m_ends.size() == 1 && m_chars.empty() && !quotedAny) {
            continue; // an empty line
        }
        return true;
    }
}

CsvTable::CsvTable(ByteStream& in, std::string name, const FeedLimits& limits,
                   std::size_t maxRecords)
    : m_reader(in, std::move(name), limits), m_maxRecords(maxRecords) {
    if (!m_reader.Next()) {
        throw FeedError(m_reader.Name() + ": the file is empty; it needs a header line");
    }
    for (std::size_t i = 0; i < m_reader.Size(); ++i) {
        m_header.emplace_back(text::Trimmed(m_reader.Field(i), text::IsFieldBlank));
    }
}

bool CsvTable::Next() {
    if (!m_reader.Next()) {
        return false;
    }
    if (++m_records > m_maxRecords) {
        Fail("more than " + std::to_string(m_maxRecords) +
             " records, which no real feed's file has");
    }
    return true;
}

std::optional<std::size_t> CsvTable::Column(std::string_view name) const {
    const auto it = std::find(m_header.begin(), m_header.end(), name);
    if (it == m_header.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(it - m_header.begin());
}

std::size_t CsvTable::Require(std::string_view name) const {
    if (const auto column = Column(name)) {
        return *column;
    }
    throw FeedError(m_reader.Name() + ":1: the header has no column " + std::string(name));
}

std::string_view CsvTable::Value(std::optional<std::size_t> column) const {
    return text::Trimmed(Raw(column), text::IsFieldBlank);
}

void CsvTable::Fail(const std::string& message) const {
    throw FeedError(m_reader.Name() + ":" + std::to_string(m_reader.Line()) + ": " + message);
}

} // namespace tools
