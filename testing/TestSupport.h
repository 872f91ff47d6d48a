#pragma once

#include "base/CString.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes `bytes` to the file `name` in the folder and returns its full path.
    std::string Write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

// UTF-8 text as a route file would store it: UTF-16LE after the order mark FF FE, every "\n"
// written as CR LF.
std::string Utf16RouteFile(std::string_view utf8Lines);
// UTF-16LE bytes of the text, without order mark and without changing line ends.
std::string Utf16LE(std::string_view utf8);

CString U(std::string_view utf8);
std::string Utf8(CStringView s);

// Compares two texts; on a mismatch the failure shows a unified diff of their lines.
::testing::AssertionResult SameText(std::string_view expected, std::string_view actual);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& file);

// What a program run by RunProgram wrote and how it ended (128 + signal when killed).
struct ProgramResult {
    std::string out;
    std::string err;
    int status = -1;
};

// Runs `program` with `args` and waits for it; its stdout and stderr go through files in
// `scratch`, so that a large output cannot block it.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::filesystem::path& scratch);

// Runs `script` with sh -c in a private mount namespace (unshare -m), where it may mount what it
// needs without touching the machine's mounts; `args` are its $1, $2, ... Needs root: nothing,
// with the reason in `whyNot`, when the namespace cannot be had (the test then skips).
std::optional<ProgramResult> RunInMountNamespace(const std::string& script,
                                                 const std::vector<std::string>& args,
                                                 const std::filesystem::path& scratch,
                                                 std::string& whyNot);

// Names the rows of a parameterised test after their `name` member.
struct CaseName {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& row) const {
        return std::string(row.param.name);
    }
};

// Folder of the real city networks (NALVO_SHARED_DATA overrides the built-in one), or empty
// when it is absent.
std::filesystem::path SharedDataDir();

} // namespace testsupport
