#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tools {

// A feed that cannot be read or is not valid; the message names the file and line.
class FeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A feed that is past one of the limits below. Thrown without a place by the streams; the CSV
// reader names the file and line.
class LimitError : public FeedError {
public:
    using FeedError::FeedError;
};

// Limits that no real feed reaches, so that memory stays bounded whatever a feed holds: the
// longest text of a real feed is a few hundred bytes, its widest file a few dozen columns, the
// largest national feeds a few GiB of text and tens of millions of stop times, and GTFS text
// deflates 5 to 20 times (a flood of NUL bytes, 1,000 times).
struct FeedLimits {
    std::size_t fieldBytes = std::size_t(1) << 20;   // 1 MiB
    std::size_t recordBytes = std::size_t(16) << 20; // 16 MiB, the fields of one record together
    std::size_t recordFields = 4096;
    std::uint64_t feedBytes = std::uint64_t(4) << 30; // 4 GiB read from all its files together
    // A zip entry may inflate to expansionFloor bytes at any ratio, beyond that to at most
    // expansionRatio times its compressed size.
    std::uint64_t expansionFloor = std::uint64_t(64) << 20; // 64 MiB
    std::uint64_t expansionRatio = 200;
    std::size_t stopTimes = 100'000'000;  // records of stop_times.txt: 16 bytes each are kept
    std::size_t definitions = 10'000'000; // records of each other file: routes, stops, trips
};

// "1 MiB", "4 GiB", or the bytes when they are no whole number of either.
std::string FormatBytes(std::uint64_t bytes);

// Bytes read block by block from one file of a feed.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Reads up to `n` bytes into `into`; 0 at the end. Throws FeedError when reading fails.
    virtual std::size_t Read(char* into, std::size_t n) = 0;
};

// The files of a GTFS feed: a folder or a zip archive. Only the file names the importer asks for
// are ever looked up; nothing in the feed names a path that is opened or written.
class FeedSource {
public:
    virtual ~FeedSource() = default;
    // Opens `path` as a folder when it is one, else as a zip archive. Throws FeedError. The
    // streams of its files throw LimitError past `limits` (the bytes of the feed and the
    // expansion of its zip entries).
    static std::unique_ptr<FeedSource> Open(const std::string& path, const FeedLimits& limits = {});

    // The file `name` of the feed, or null when the feed has no such file. Throws FeedError when
    // it exists but cannot be read, or when an archive holds more than one file of that name.
    virtual std::unique_ptr<ByteStream> OpenFile(std::string_view name) = 0;
    // How messages name the file `name` of this feed (the zip entry's name inside an archive).
    virtual std::string Describe(std::string_view name) const = 0;
};

} // namespace tools
