/*
 * Serves the files of a feed as byte streams, whether the feed is a folder or a zip archive.
 * FeedSource::Open looks at the path and builds the matching source, whose OpenFile then wraps a
 * file descriptor or an archive entry in a stream, or returns null when the feed has no such file.
 * The streams charge what they read to one budget held by value in their source, so the byte limit
 * spans all files of the feed and the source must outlive its streams. Failures to open or read
 * surface as FeedError, crossed limits as its subclass LimitError.
 */
#include "tools/FeedSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace tools {

namespace {

// What the files of one feed have given so far, against the feed's limit.
class FeedBudget {
public:
    explicit FeedBudget(const FeedLimits& limits) : m_limit(limits.feedBytes) {}
    // Called after a block has arrived, so the total can pass the limit by at most one block
    // before this throws. A feed of exactly the limit is still accepted.
    void Take(std::size_t n) {
        m_used += n;
        if (m_used > m_limit) {
            throw LimitError("the feed holds more than " + FormatBytes(m_limit) +
                             " of text uncompressed, which no real feed does");
        }
    }

private:
    std::uint64_t m_limit;
    // Never goes down: a file opened and read twice is charged twice.
    std::uint64_t m_used = 0;
};

class FdStream : public ByteStream {
public:
    // Takes ownership of `fd`, which the destructor closes; the budget is only referenced.
    FdStream(int fd, std::string name, FeedBudget& budget)
        : m_fd(fd), m_name(std::move(name)), m_budget(budget) {}
    ~FdStream() override { ::close(m_fd); }
    FdStream(const FdStream&) = delete;
    FdStream& operator=(const FdStream&) = delete;

    // May return fewer bytes than asked for; only 0 means the end. A read interrupted by a signal
    // is tried again, because EINTR says nothing about the file.
    std::size_t Read(char* into, std::size_t n) override {
        for (;;) {
            const ssize_t r = ::read(m_fd, into, n);
            if (r >= 0) {
                m_budget.Take(static_cast<std::size_t>(r));
                return static_cast<std::size_t>(r);
            }
            if (errno != EINTR) {
                throw FeedError("cannot read " + m_name + ": " + std::strerror(errno));
            }
        }
    }

private:
    int m_fd;
    std::string m_name;
    FeedBudget& m_budget;
};

class FolderSource : public FeedSource {
public:
    FolderSource(std::string folder, const FeedLimits& limits)
        : m_folder(std::move(folder)), m_budget(limits) {}

    std::unique_ptr<ByteStream> OpenFile(std::string_view name) override {
        const std::string path = m_folder + "/" + std::string(name);
        // Non-blocking so that a FIFO cannot stall the open; only regular files are read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // Only a file that does not exist counts as absent. Any other failure, such as a
            // denied permission, must throw, or the caller would report the file as missing from
            // the feed.
            if (errno == ENOENT) {
                return nullptr;
            }
            throw FeedError("cannot open " + path + ": " + std::strerror(errno));
        }
        // The check is made on the open descriptor, not on the path, so the file tested is the one
        // that will be read. No stream owns the descriptor yet, which is why the failing branch
        // closes it by hand.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw FeedError(path + " is not a regular file");
        }
        // The flag was wanted for the open alone, so the reads go back to blocking mode.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        return std::make_unique<FdStream>(fd, path, m_budget);
    }

    std::string Describe(std::string_view name) const override { return std::string(name); }

private:
    std::string m_folder;
    FeedBudget m_budget;
};

class ZipStream : public ByteStream {
public:
    // The expansion limit is the larger of the floor and compressed size times ratio. With the
    // default limits an entry of 1 MiB may give 200 MiB, while one of 100 KiB would get under 20
    // MiB by ratio and so gets the floor of 64 MiB. The division tests for overflow before
    // multiplying; a product too large for 64 bits becomes UINT64_MAX.
    ZipStream(zip_file_t* file, std::string name, std::uint64_t compressed, FeedBudget& budget,
              const FeedLimits& limits)
        : m_file(file), m_name(std::move(name)), m_budget(budget),
          m_expansionLimit(
              std::max(limits.expansionFloor, compressed > UINT64_MAX / limits.expansionRatio
                                                  ? UINT64_MAX
                                                  : compressed * limits.expansionRatio)),
          m_ratio(limits.expansionRatio) {}
    // The stream owns the entry handle, which has to be closed before the source discards the
    // archive.
    ~ZipStream() override { zip_fclose(m_file); }
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    std::size_t Read(char* into, std::size_t n) override {
        const zip_int64_t r = zip_fread(m_file, into, n);
        if (r < 0) {
            throw FeedError("cannot read " + m_name +
                            " in the archive: " + zip_file_strerror(m_file));
        }
        const auto got = static_cast<std::size_t>(r);
        // Both limits count bytes that really came out of the entry, not the uncompressed size the
        // archive declares.
        m_budget.Take(got);
        m_inflated += got;
        if (m_inflated > m_expansionLimit) {
            throw LimitError("the archive entry inflates to more than " + std::to_string(m_ratio) +
                             " times its compressed size, which no real feed does");
        }
        return got;
    }

private:
    zip_file_t* m_file;
    std::string m_name;
    FeedBudget& m_budget;
    std::uint64_t m_expansionLimit;
    std::uint64_t m_ratio;
    std::uint64_t m_inflated = 0;
};

class ZipSource : public FeedSource {
public:
    // Takes ownership of `archive` and indexes its entries once by the part after the last slash,
    // so "feed/stops.txt" is listed under "stops.txt" as nested and a bare "stops.txt" as top. The
    // match is case-sensitive.
    ZipSource(zip_t* archive, std::string path, const FeedLimits& limits)
        : m_archive(archive), m_path(std::move(path)), m_limits(limits), m_budget(limits) {
        // Feeds are often zipped with their folder: a file is found at the top of the archive
        // or, failing that, as the only entry of that name in any folder.
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* entry = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), 0);
            if (entry == nullptr) {
                continue;
            }
            const std::string_view name(entry);
            if (name.empty() || name.back() == '/') {
                continue; // a folder
            }
            const std::size_t slash = name.rfind('/');
            const std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
            // A key is created only together with an index in one of its two lists, so OpenFile
            // can rely on finding at least one candidate.
            Found& found = m_entries[base];
            (slash == std::string_view::npos ? found.top : found.nested)
                .push_back(static_cast<zip_uint64_t>(i));
        }
    }
    ~ZipSource() override { zip_discard(m_archive); }
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    std::unique_ptr<ByteStream> OpenFile(std::string_view name) override {
        const auto it = m_entries.find(std::string(name));
        if (it == m_entries.end()) {
            return nullptr;
        }
        // Two entries of one name: which one a tool reads differs (unzip takes the first, others
        // the last), so neither is taken.
        const std::vector<zip_uint64_t>& candidates =
            it->second.top.empty() ? it->second.nested : it->second.top;
        // An entry at the top hides those in folders: with "stops.txt", "a/stops.txt" and
        // "b/stops.txt" there is one candidate, the first. Without the top one there are two, and
        // the open fails.
        if (candidates.size() > 1) {
            std::string list;
            for (const zip_uint64_t index : candidates) {
                const char* entry = zip_get_name(m_archive, index, 0);
                // Entries are counted from 0 in libzip and from 1 in the message.
                list += (list.empty() ? "" : ", ") + std::string(entry != nullptr ? entry : "?") +
                        " (entry " + std::to_string(index + 1) + ")";
            }
            throw FeedError(m_path + " holds " + std::to_string(candidates.size()) +
                            " files named " + std::string(name) + ": " + list + "; keep one");
        }
        const zip_uint64_t index = candidates.front();
        zip_stat_t st;
        zip_stat_init(&st);
        // An unknown compressed size becomes 0, which leaves the entry with the floor as its
        // expansion limit.
        const std::uint64_t compressed =
            zip_stat_index(m_archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE) != 0
                ? st.comp_size
                : 0;
        zip_file_t* file = zip_fopen_index(m_archive, index, 0);
        if (file == nullptr) {
            throw FeedError("cannot read " + Describe(name) + " in " + m_path + ": " +
                            zip_strerror(m_archive));
        }
        return std::make_unique<ZipStream>(file, Describe(name), compressed, m_budget, m_limits);
    }

    // Gives the full entry name only where OpenFile would take a single nested entry. For a file
    // at the top the bare name is already the full one, and for a missing or ambiguous file there
    // is no one entry to name.
    std::string Describe(std::string_view name) const override {
        const auto it = m_entries.find(std::string(name));
        if (it == m_entries.end() || !it->second.top.empty() || it->second.nested.size() != 1) {
            return std::string(name);
        }
        const char* entry = zip_get_name(m_archive, it->second.nested.front(), 0);
        return entry != nullptr ? std::string(entry) : std::string(name);
    }

private:
    struct Found {
        std::vector<zip_uint64_t> top;    // entries of that name at the top of the archive
        std::vector<zip_uint64_t> nested; // and in its folders
    };
    zip_t* m_archive;
    std::string m_path;
    FeedLimits m_limits;
    FeedBudget m_budget;
    std::map<std::string, Found> m_entries;
};

} // namespace

std::string FormatBytes(std::uint64_t bytes) {
    // GiB is tried first because each whole number of GiB is also one of MiB. One and a half GiB
    // gives "1536 MiB", and 0 gives "0 bytes" since both tests exclude it.
    if (bytes != 0 && bytes % (std::uint64_t(1) << 30) == 0) {
        return std::to_string(bytes >> 30) + " GiB";
    }
    if (bytes != 0 && bytes % (std::uint64_t(1) << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

std::unique_ptr<FeedSource> FeedSource::Open(const std::string& path, const FeedLimits& limits) {
    // stat follows symbolic links, so a link to a folder or to an archive works like its target.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw FeedError("cannot open the feed " + path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        return std::make_unique<FolderSource>(path, limits);
    }
    if (!S_ISREG(st.st_mode)) {
        throw FeedError("the feed " + path + " is neither a folder nor a zip archive");
    }
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        // The text is copied into a string before zip_error_fini, which may free the memory it
        // points to.
        const std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw FeedError("the feed " + path + " is neither a folder nor a readable zip archive (" +
                        why + ")");
    }
    return std::make_unique<ZipSource>(archive, path, limits);
}

} // namespace tools
