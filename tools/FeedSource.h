#pragma once

#include <cstddef>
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
    // Opens `path` as a folder when it is one, else as a zip archive. Throws FeedError.
    static std::unique_ptr<FeedSource> Open(const std::string& path);

    // The file `name` of the feed, or null when the feed has no such file. Throws FeedError when
    // it exists but cannot be read.
    virtual std::unique_ptr<ByteStream> OpenFile(std::string_view name) = 0;
    // How messages name the file `name` of this feed (the zip entry's name inside an archive).
    virtual std::string Describe(std::string_view name) const = 0;
};

} // namespace tools
