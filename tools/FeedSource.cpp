#include "tools/FeedSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace tools {

namespace {

class FdStream : public ByteStream {
public:
    FdStream(int fd, std::string name) : m_fd(fd), m_name(std::move(name)) {}
    ~FdStream() override { ::close(m_fd); }
    FdStream(const FdStream&) = delete;
    FdStream& operator=(const FdStream&) = delete;

    std::size_t Read(char* into, std::size_t n) override {
        for (;;) {
            const ssize_t r = ::read(m_fd, into, n);
            if (r >= 0) {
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
};

class FolderSource : public FeedSource {
public:
    explicit FolderSource(std::string folder) : m_folder(std::move(folder)) {}

    std::unique_ptr<ByteStream> OpenFile(std::string_view name) override {
        const std::string path = m_folder + "/" + std::string(name);
        // Non-blocking so that a FIFO cannot stall the open; only regular files are read.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) {
                return nullptr;
            }
            throw FeedError("cannot open " + path + ": " + std::strerror(errno));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            throw FeedError(path + " is not a regular file");
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) {
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
        return std::make_unique<FdStream>(fd, path);
    }

    std::string Describe(std::string_view name) const override { return std::string(name); }

private:
    std::string m_folder;
};

class ZipStream : public ByteStream {
public:
    ZipStream(zip_file_t* file, std::string name) : m_file(file), m_name(std::move(name)) {}
    ~ZipStream() override { zip_fclose(m_file); }
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    std::size_t Read(char* into, std::size_t n) override {
        const zip_int64_t r = zip_fread(m_file, into, n);
        if (r < 0) {
            throw FeedError("cannot read " + m_name +
                            " in the archive: " + zip_file_strerror(m_file));
        }
        return static_cast<std::size_t>(r);
    }

private:
    zip_file_t* m_file;
    std::string m_name;
};

class ZipSource : public FeedSource {
public:
    ZipSource(zip_t* archive, std::string path) : m_archive(archive), m_path(std::move(path)) {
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
            Found& found = m_entries[base];
            if (slash == std::string_view::npos) {
                found.top = static_cast<zip_uint64_t>(i);
                found.hasTop = true;
            } else {
                found.nested.push_back(static_cast<zip_uint64_t>(i));
            }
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
        const Found& found = it->second;
        zip_uint64_t index = found.top;
        if (!found.hasTop) {
            if (found.nested.size() > 1) {
                throw FeedError(m_path + " holds " + std::to_string(found.nested.size()) +
                                " files named " + std::string(name) +
                                " in different folders; keep one");
            }
            index = found.nested.front();
        }
        zip_file_t* file = zip_fopen_index(m_archive, index, 0);
        if (file == nullptr) {
            throw FeedError("cannot read " + Describe(name) + " in " + m_path + ": " +
                            zip_strerror(m_archive));
        }
        return std::make_unique<ZipStream>(file, Describe(name));
    }

    std::string Describe(std::string_view name) const override {
        const auto it = m_entries.find(std::string(name));
        if (it == m_entries.end() || it->second.hasTop || it->second.nested.size() != 1) {
            return std::string(name);
        }
        const char* entry = zip_get_name(m_archive, it->second.nested.front(), 0);
        return entry != nullptr ? std::string(entry) : std::string(name);
    }

private:
    struct Found {
        bool hasTop = false;
        zip_uint64_t top = 0;
        std::vector<zip_uint64_t> nested;
    };
    zip_t* m_archive;
    std::string m_path;
    std::map<std::string, Found> m_entries;
};

} // namespace

std::unique_ptr<FeedSource> FeedSource::Open(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw FeedError("cannot open the feed " + path + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        return std::make_unique<FolderSource>(path);
    }
    if (!S_ISREG(st.st_mode)) {
        throw FeedError("the feed " + path + " is neither a folder nor a zip archive");
    }
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw FeedError("the feed " + path + " is neither a folder nor a readable zip archive (" +
                        why + ")");
    }
    return std::make_unique<ZipSource>(archive, path);
}

} // namespace tools
