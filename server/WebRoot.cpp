/*
 * Reads a web folder into an in-memory table and answers lookups from it. Load walks the tree: an
 * entry needs names that pass ServableName and a real path that is Inside the root, and a regular
 * file within the limits is then stored with its ContentTypeOf under its "/"-joined relative path.
 * Find rebuilds the same form of key from decoded segments, so the two must keep joining keys
 * alike. Until Load has run, Find returns null.
 */
#include "server/WebRoot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace server {

namespace fs = std::filesystem;

namespace {

// Names a URL can reach plainly: no dot file, only printable ASCII without '\' or '%'.
bool ServableName(const std::string& name) {
    if (name.empty() || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // The bounds drop blanks, control bytes, DEL and the bytes of non-ASCII UTF-8, so
        // "Chợ.txt" is not served; '?' and '#' would end the path part of a URL.
        if (byte <= 0x20 || byte >= 0x7F || c == '\\' || c == '%' || c == '?' || c == '#') {
            return false;
        }
    }
    return true;
}

// Compares whole components, not characters: "/srv/web2" is not inside "/srv/web". Both paths must
// already be canonical, since links and ".." are not resolved here.
bool Inside(const fs::path& root, const fs::path& path) {
    const auto [rootEnd, pathAt] =
        std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

} // namespace

// Case-sensitive, and only the last dot counts: "app.min.js" is JavaScript, "LOGO.PNG" gets the
// default.
std::string ContentTypeOf(const std::string& name) {
    const std::string ext = fs::path(name).extension().string();
    if (ext == ".html") {
        return "text/html; charset=utf-8";
    }
    if (ext == ".css") {
        return "text/css; charset=utf-8";
    }
    if (ext == ".js") {
        return "text/javascript; charset=utf-8";
    }
    if (ext == ".json" || ext == ".webmanifest") {
        return "application/json; charset=utf-8";
    }
    if (ext == ".svg") {
        return "image/svg+xml";
    }
    if (ext == ".png") {
        return "image/png";
    }
    if (ext == ".ico") {
        return "image/x-icon";
    }
    if (ext == ".txt") {
        return "text/plain; charset=utf-8";
    }
    return "application/octet-stream";
}

bool WebRoot::Load(const std::string& folder, std::vector<std::string>& skipped) {
    // Cleared first, so a folder that cannot be opened leaves an empty table; pointers from an
    // earlier Find are invalid from here on.
    m_files.clear();
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        return false;
    }
    std::size_t bytes = 0;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    if (ec) {
        return false;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            return false;
        }
        const fs::path path = it->path();
        const fs::path relative = path.lexically_relative(root);
        bool servable = true;
        for (const fs::path& part : relative) {
            servable = servable && ServableName(part.string());
        }
        if (!servable) {
            skipped.push_back(relative.string() + ": name not served");
            if (it->is_directory(ec)) {
                // Without this the walk would enter the folder and note the entries below it one
                // by one.
                it.disable_recursion_pending();
            }
            continue;
        }
        const fs::path real = fs::canonical(path, ec);
        if (ec || !Inside(root, real)) {
            skipped.push_back(relative.string() + ": leads out of the web folder");
            if (it->is_directory(ec)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!fs::is_regular_file(real, ec)) {
            continue;
        }
        const auto size = fs::file_size(real, ec);
        // The size is checked before the file is read. With 60 MiB loaded, a 5 MiB file is skipped
        // (65 > 64), but the walk goes on and a later 3 MiB file still fits.
        if (ec || m_files.size() >= kMaxFiles || bytes + size > kMaxBytes) {
            skipped.push_back(relative.string() + ": over the size limits");
            continue;
        }
        std::ifstream in(real, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (!in && !in.eof()) {
            skipped.push_back(relative.string() + ": cannot be read");
            continue;
        }
        const std::string key = relative.generic_string();
        File file{ContentTypeOf(key), std::move(content).str()};
        bytes += file.body.size();
        m_files.emplace(key, std::move(file));
    }
    return true;
}

const WebRoot::File* WebRoot::Find(const std::vector<std::string>& segments) const {
    if (segments.empty()) {
        const auto it = m_files.find("index.html");
        return it == m_files.end() ? nullptr : &it->second;
    }
    std::string key;
    for (const std::string& segment : segments) {
        // A decoded segment may hold a slash: "css%2Fapp.css" arrives as one segment and would
        // otherwise match the key of "css/app.css".
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of("/\\") != std::string::npos) {
            return nullptr;
        }
        key += (key.empty() ? "" : "/") + segment;
    }
    const auto it = m_files.find(key);
    return it == m_files.end() ? nullptr : &it->second;
}

} // namespace server
