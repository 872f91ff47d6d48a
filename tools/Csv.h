#pragma once

#include "tools/FeedSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Reads comma-separated records as RFC 4180 writes them, one record at a time: fields in double
// quotes may hold commas, quotes (doubled) and line breaks; records end with CR LF or LF; a UTF-8
// order mark at the start is skipped. Lines with nothing on them are skipped.
class CsvReader {
public:
    // `name` is how messages name the file.
    CsvReader(ByteStream& in, std::string name, const FeedLimits& limits = {});

    // Reads the next record; false at the end. Throws FeedError, naming the file and line, on a
    // quoted field left open or a field or record past the limits (and on the stream's
    // LimitError).
    bool Next();
    std::size_t Size() const { return m_ends.size(); }
    // Field `i` of the record; empty when the record is shorter.
    std::string_view Field(std::size_t i) const {
        if (i >= m_ends.size()) {
            return {};
        }
        const std::size_t start = i == 0 ? 0 : m_ends[i - 1];
        return std::string_view(m_chars).substr(start, m_ends[i] - start);
    }
    // The line on which the record starts, from 1.
    long Line() const { return m_line; }
    const std::string& Name() const { return m_name; }

private:
    int Get() {
        if (m_pos == m_len && !Refill()) {
            return -1;
        }
        return static_cast<unsigned char>(m_buf[m_pos++]);
    }
    int Peek() {
        if (m_pos == m_len && !Refill()) {
            return -1;
        }
        return static_cast<unsigned char>(m_buf[m_pos]);
    }
    bool Refill();
    void CheckField(std::size_t fieldStart);
    [[noreturn]] void Fail(const std::string& message) const;

    ByteStream& m_in;
    std::string m_name;
    FeedLimits m_limits;
    std::unique_ptr<char[]> m_buf;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    bool m_atEnd = false;
    std::string m_chars;             // the fields of the record, one after the other
    std::vector<std::size_t> m_ends; // where each field ends in m_chars
    long m_line = 0;
    long m_nextLine = 1;
};

// A CSV file with a header line: fields found by column name.
class CsvTable {
public:
    // Refuses more than `maxRecords` records after the header.
    CsvTable(ByteStream& in, std::string name, const FeedLimits& limits = {},
             std::size_t maxRecords = SIZE_MAX);

    // Index of the column `name`, or nothing when the header lacks it.
    std::optional<std::size_t> Column(std::string_view name) const;
    // Index of the column `name`; throws FeedError naming the file when it is missing.
    std::size_t Require(std::string_view name) const;

    bool Next();
    // Field of the current record with the ASCII spaces and tabs around it removed; empty for
    // a missing column or a short record.
    std::string_view Value(std::optional<std::size_t> column) const;
    std::string_view Raw(std::optional<std::size_t> column) const {
        return column ? m_reader.Field(*column) : std::string_view();
    }
    long Line() const { return m_reader.Line(); }
    const std::string& Name() const { return m_reader.Name(); }
    // "stops.txt:12: " + message
    [[noreturn]] void Fail(const std::string& message) const;

private:
    CsvReader m_reader;
    std::vector<std::string> m_header;
    std::size_t m_maxRecords;
    std::size_t m_records = 0;
};

} // namespace tools
