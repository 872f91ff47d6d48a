// Files written together: all replaced or none, nothing left behind, the program's signal
// handling as it was once the files are written.
#include "tools/OutputFiles.h"

#include "testing/TestSupport.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

ino_t Inode(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_ino;
}

struct PutBackCase {
    const char* name;
    bool sideExisted;
};

void PrintTo(const PutBackCase& c, std::ostream* os) {
    *os << c.name;
}

class MainFileNotReplaced : public ::testing::TestWithParam<PutBackCase> {};

// The side file is replaced first; when the main file then cannot be, the side file is what it
// was before: the same file (inode) with its old bytes, or absent again.
TEST_P(MainFileNotReplaced, PutsTheSideFileBack) {
    testsupport::TempDir dir;
    const fs::path main = dir.Path() / "City.txt";
    const fs::path side = dir.Path() / "City.txt.side";
    dir.Write("City.txt", "old main");
    if (GetParam().sideExisted) {
        dir.Write("City.txt.side", "old side");
    }
    const ino_t sideInode = GetParam().sideExisted ? Inode(side) : 0;
    {
        tools::OutputSet files;
        files.Add(main.string());
        files.Add(side.string());
        files.Write(0, "new main");
        files.Write(1, "new side");
        // Something takes the main file's place that a rename cannot replace.
        fs::remove(main);
        fs::create_directories(main / "in-the-way");
        try {
            files.Commit();
            FAIL() << "committed over a folder";
        } catch (const tools::OutputError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot write " + main.string()),
                      std::string::npos)
                << e.what();
        }
    }
    if (GetParam().sideExisted) {
        EXPECT_EQ(testsupport::ReadFileBytes(side), "old side");
        EXPECT_EQ(Inode(side), sideInode);
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"City.txt", "City.txt.side"}));
    } else {
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"City.txt"}));
    }
}

INSTANTIATE_TEST_SUITE_P(OutputSet, MainFileNotReplaced,
                         ::testing::Values(PutBackCase{"OldSideFile", true},
                                           PutBackCase{"NewSideFile", false}),
                         testsupport::CaseName());

TEST(OutputSet, ASetThatIsNotCommittedLeavesEverythingAsItWas) {
    testsupport::TempDir dir;
    dir.Write("City.txt", "old");
    {
        tools::OutputSet files;
        files.Add((dir.Path() / "City.txt").string());
        files.Add((dir.Path() / "City.txt.side").string());
        files.Write(0, "new");
        EXPECT_EQ(Names(dir.Path()).size(), 3u); // the file, its temporary and the lock
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"City.txt"});
    EXPECT_EQ(testsupport::ReadFileBytes(dir.Path() / "City.txt"), "old");
}

// While temporaries exist a signal removes them; before and after, the program's own handling
// of the signals is in place, and a signal it ignores is never handled.
TEST(OutputSet, SignalHandlersAreThereOnlyWhileFilesAreWritten) {
    const auto handler = [](int signal) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldHup {};
    ::sigaction(SIGHUP, &ignore, &oldHup);
    const auto programsInt = handler(SIGINT);

    testsupport::TempDir dir;
    {
        tools::OutputSet files;
        files.Add((dir.Path() / "City.txt").string());
        EXPECT_EQ(handler(SIGINT), programsInt);
        files.Write(0, "new");
        EXPECT_NE(handler(SIGINT), programsInt);
        EXPECT_EQ(handler(SIGHUP), SIG_IGN);
        files.Commit();
        // The lock is held until the set goes.
        EXPECT_NE(handler(SIGINT), programsInt);
    }
    EXPECT_EQ(handler(SIGINT), programsInt);
    EXPECT_EQ(handler(SIGHUP), SIG_IGN);
    ::sigaction(SIGHUP, &oldHup, nullptr);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"City.txt"});
}

TEST(OutputSet, OneFileNamedTwiceIsRefused) {
    testsupport::TempDir dir;
    dir.Write("City.txt", "old");
    fs::create_hard_link(dir.Path() / "City.txt", dir.Path() / "Other.txt");
    tools::OutputSet files;
    files.Add((dir.Path() / "City.txt").string());
    EXPECT_THROW(files.Add((dir.Path() / "Other.txt").string()), tools::OutputError);
}

} // namespace
