/*
 * Gives tests their files, text conversions, readable text comparisons and child processes.
 * TempDir owns a folder for the life of the object, and such a folder can serve RunProgram as
 * scratch space: the child writes its two outputs there, and ReadFileBytes fetches them once it
 * has ended. RunInMountNamespace wraps a script in a call of RunProgram. SameText turns a mismatch
 * into a line diff through Visible, Lines and UnifiedDiff.
 */
#include "testing/TestSupport.h"

#include "base/StringOps.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nalvo-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer;
    // afterwards `pattern` holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error code a failed removal is ignored instead of thrown, which a destructor must
    // not do.
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = m_path / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream closes on return, so the caller can open the file at once. Writing the same name
    // again replaces the old content.
    return file.string();
}

std::string Utf16LE(std::string_view utf8) {
    std::string out;
    text::AppendUtf16LE(out, text::FromUtf8(utf8));
    return out;
}

std::string Utf16RouteFile(std::string_view utf8Lines) {
    std::string withCrLf;
    // Going byte by byte is enough, as no byte of a multi-byte UTF-8 character equals "\n". Text
    // that already has "\r\n" would come out as "\r\r\n".
    for (char c : utf8Lines) {
        if (c == '\n') {
            withCrLf += '\r';
        }
        withCrLf += c;
    }
    return "\xFF\xFE" + Utf16LE(withCrLf);
}

CString U(std::string_view utf8) {
    return text::FromUtf8(utf8);
}

std::string Utf8(CStringView s) {
    return text::ToUtf8(s);
}

namespace {

// Text after the last "\n" is a line too, even when empty: "a\nb\n" gives "a", "b" and "", and an
// empty text gives one empty line. A missing final line end therefore shows in the diff.
std::vector<std::string> Lines(std::string_view s) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t end = s.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(s.substr(start));
            break;
        }
        lines.emplace_back(s.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Line diff by longest common subsequence; fine for the small texts of a test.
std::string UnifiedDiff(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    // lcs[i][j] is the length of the longest common subsequence of a from i and b from j. The
    // extra row and column of zeros stand for an exhausted side, and filling from the end has the
    // needed neighbours ready.
    std::vector<std::vector<std::size_t>> lcs(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            lcs[i][j] =
                a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        }
    }
    std::string out = "--- expected\n+++ actual\n";
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            out += "  " + a[i++] + "\n";
            ++j;
        } else if (j < m && (i == n || lcs[i][j + 1] >= lcs[i + 1][j])) {
            out += "+ " + b[j++] + "\n";
        } else {
            out += "- " + a[i++] + "\n";
        }
    }
    return out;
}

std::string Visible(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

::testing::AssertionResult SameText(std::string_view expected, std::string_view actual) {
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "texts differ (\\r shown as \\\\r):\n"
           << UnifiedDiff(Lines(Visible(expected)), Lines(Visible(actual)));
}

std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An empty or unopened file inserts nothing and only sets the failbit of `s`; str() is then
    // empty.
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& scratch) {
    const std::string outFile = (scratch / "stdout").string();
    const std::string errFile = (scratch / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC keeps the output of an earlier run in the same scratch folder from showing up in
    // this one. Descriptors other than 1 and 2 are left alone, so a caller can pass an open one on
    // to the child.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer to the strings in `argv`, which must not grow or change from here until
    // the spawn. The list has to end with a null pointer.
    std::vector<char*> cargv;
    for (std::string& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    pid_t pid = 0;
    ProgramResult result;
    // posix_spawn does not search PATH, so `program` has to be a path.
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        // The status is still -1 here, which no ended child can give.
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137, the way a shell reports it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFileBytes(outFile);
    result.err = ReadFileBytes(errFile);
    return result;
}

std::optional<ProgramResult> RunInMountNamespace(const std::string& script,
                                                 const std::vector<std::string>& args,
                                                 const std::filesystem::path& scratch,
                                                 std::string& whyNot) {
    const char* const unshare = "/usr/bin/unshare";
    if (::geteuid() != 0) {
        whyNot = "needs root for a private mount namespace (unshare -m); run the tests as root";
        return std::nullopt;
    }
    if (::access(unshare, X_OK) != 0) {
        whyNot = std::string("needs ") + unshare + " (util-linux)";
        return std::nullopt;
    }
    // The last "sh" becomes the script's $0, so that `args` start at $1. Private propagation keeps
    // the script's mounts from reaching the parent namespace.
    std::vector<std::string> argv = {"-m", "--propagation", "private", "sh", "-c", script, "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramResult result = RunProgram(unshare, argv, scratch);
    // A non-zero status alone may be the script's own and is returned as a result; only unshare's
    // error text marks a missing namespace.
    if (result.status != 0 && result.err.find("unshare failed") != std::string::npos) {
        whyNot = "no private mount namespace here: " + result.err;
        return std::nullopt;
    }
    return result;
}

std::filesystem::path SharedDataDir() {
    const char* dir = std::getenv("NALVO_SHARED_DATA");
    // A variable that is set wins even when its folder is absent: there is no second try with the
    // built-in path.
    std::filesystem::path path = dir != nullptr ? dir : NALVO_SHARED_DATA;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_directory(path, ec)) {
        return {};
    }
    return path;
}

} // namespace testsupport
