#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace server {

// The files of the web page, read once from the installed web folder into memory. Requests
// are answered from this table alone: no part of a URL ever becomes a path on the file system,
// so ".." and symbolic links cannot lead a request anywhere else.
class WebRoot {
public:
    struct File {
        std::string contentType;
        std::string body;
    };

    WebRoot() = default;

    // Reads the regular files under `folder` (sub-folders too). Skipped, with a note in
    // `skipped`: entries whose real path lies outside the folder (a symbolic link out of it),
    // names that a URL could not reach (dot files, odd bytes), and whatever passes the size
    // limits (kMaxFiles, kMaxBytes). False when the folder itself cannot be read.
    bool Load(const std::string& folder, std::vector<std::string>& skipped);

    // The file that the decoded path segments name; "/" (no segment) is "index.html". Null for
    // any segment that is empty, "." or "..", or that holds a slash or a backslash.
    const File* Find(const std::vector<std::string>& segments) const;

    std::size_t Size() const { return m_files.size(); }

    static constexpr std::size_t kMaxFiles = 1000;
    static constexpr std::size_t kMaxBytes = std::size_t{64} * 1024 * 1024;

private:
    std::map<std::string, File, std::less<>> m_files; // by path relative to the folder, "/"-joined
};

// The media type of a file name by its extension; "application/octet-stream" for others.
std::string ContentTypeOf(const std::string& name);

} // namespace server
