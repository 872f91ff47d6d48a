// import-gtfs when its output is not a plain new file: devices, links, FIFOs, the feed itself,
// files it may not replace, a full disk, signals, and a second import of the same file.
#include "testing/GtfsFeed.h"
#include "testing/TestSupport.h"
#include "tests/apps/RunCli.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable. It stands outside the unnamed namespace
// because inside it would name a different variable. The spawn calls pass it on, so the children
// get this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::SameText;

// The bytes a correct import of the small feed writes, for comparing whole files.
std::string RouteFile() {
    return testsupport::Utf16RouteFile(gtfsfeed::kSmallRouteFile);
}

// One line per entry of `dir` (and of its folders), by name: its kind, mode, and what it holds
// when that is one of the texts the tests know: "<route file>" and "<route table>" of the small
// feed, "<feed>" for a file of the feed as it was written, else up to 20 bytes in quotes.
std::string Describe(const fs::path& dir, const fs::path& feedZip, const std::string& prefix = "") {
    // directory_iterator gives entries in no fixed order. They are collected and sorted so that
    // two descriptions of the same folder are the same text.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    const gtfsfeed::Feed feed = gtfsfeed::Small();
    std::string out;
    for (const fs::path& path : entries) {
        const std::string name = prefix + path.filename().string();
        // lstat looks at a link itself. With stat, a link would be described as its target, and
        // one that leads nowhere would fail.
        struct stat st {};
        ::lstat(path.c_str(), &st);
        // The mask leaves twelve bits, which is at most four octal digits, so the text and its
        // closing zero fit in eight bytes. Set-id and sticky bits are shown as well.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (S_ISLNK(st.st_mode)) {
            // Shows the target as it is stored in the link, unresolved, so a link that was
            // replaced or redirected shows up in the text.
            out += name + " link -> " + fs::read_symlink(path).string() + "\n";
        } else if (S_ISDIR(st.st_mode)) {
            // The folder's name becomes the prefix of the lines for its entries, as in
            // "feed/stops.txt". The folder's own mode is not shown.
            out += name + " folder\n" + Describe(path, feedZip, name + "/");
        } else if (S_ISFIFO(st.st_mode)) {
            // A FIFO is described without being opened, since reading one that has no writer would
            // block the test.
            out += name + " fifo " + mode + "\n";
        } else if (S_ISREG(st.st_mode)) {
            const std::string bytes = testsupport::ReadFileBytes(path);
            // Twenty bytes are just enough for the start of the stops table: name, lat, lon and
            // stop_id with three tabs make 4+1+3+1+3+1+7 = 20, which is why the expected texts
            // show exactly that header.
            std::string what = "'" + bytes.substr(0, 20) + "'";
            // The lookup goes by file name alone, whatever folder the file is in. The bytes must
            // match as well, so a feed file that was overwritten is shown by its content.
            const auto inFeed = feed.find(path.filename().string());
            if (bytes == RouteFile()) {
                what = "<route file>";
            } else if (bytes == gtfsfeed::kSmallRouteTable) {
                what = "<route table>";
            } else if ((inFeed != feed.end() && bytes == inFeed->second) ||
                       bytes == testsupport::ReadFileBytes(feedZip)) {
                what = "<feed>";
            }
            out += name + " file " + mode + " " + what + "\n";
        } else {
            out += name + " other\n";
        }
    }
    return out;
}

// The stream is a temporary and is closed at the end of its statement, so the bytes are written
// before the mode changes. The mode is set afterwards because the umask cuts the mode of a file
// being created but not one that is set explicitly.
void WriteFile(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, static_cast<fs::perms>(mode));
}

// A fresh folder per case holding the small feed as "feed" and as "feed.zip".
class ImportTargets : public ::testing::Test {
protected:
    void SetUp() override {
        // The umask belongs to the whole process and is inherited by children. Fixing it at 022
        // makes new files 0644, as the expected texts say, whatever shell started the tests;
        // TearDown puts the old value back for the tests that follow.
        m_mask = ::umask(022);
        gtfsfeed::WriteFolder(m_dir.Path() / "feed", gtfsfeed::Small());
        gtfsfeed::WriteZip(Zip(), gtfsfeed::Small());
    }
    void TearDown() override { ::umask(m_mask); }
    fs::path Zip() const { return m_dir.Path() / "feed.zip"; }
    // The leading :: is needed, since this member hides the free function of the same name.
    std::string Describe() const { return ::Describe(m_dir.Path(), Zip()); }

    testsupport::TempDir m_dir;
    mode_t m_mask = 022;
};

// The feed folder and the zip as every case starts with them.
const std::string kFeed = "feed folder\n"
                          "feed/agency.txt file 0644 <feed>\n"
                          "feed/routes.txt file 0644 <feed>\n"
                          "feed/stop_times.txt file 0644 <feed>\n"
                          "feed/stops.txt file 0644 <feed>\n"
                          "feed/trips.txt file 0644 <feed>\n"
                          "feed.zip file 0644 <feed>\n";

// One target for -o and what must become of it. `prepare` is a plain function pointer, so the
// lambdas in the table may not capture anything and get the folder as their argument.
struct TargetCase {
    const char* name;
    const char* feed; // "feed" or "feed.zip"
    // Makes what the folder holds besides the feed; returns the name given to -o.
    std::string (*prepare)(const fs::path& dir);
    int status;
    const char* errHas; // part of the one-line message; "" when the import succeeds
    // Holds what must be there in the end, on success and on refusal alike. Files a case made
    // itself are listed too, so a refusal names them with their old content.
    std::string after;  // Describe() afterwards, the feed's lines left out
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportTarget : public ImportTargets, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ImportTarget, IsWrittenOrRefusedWithNothingChanged) {
    const TargetCase& c = GetParam();
    // `prepare` has to run before the snapshot below, so that the case's own files count as part
    // of the state before the import.
    const std::string out = (m_dir.Path() / c.prepare(m_dir.Path())).string();
    const std::string before = Describe();
    const testsupport::ProgramResult r =
        clitest::RunCli({"import-gtfs", (m_dir.Path() / c.feed).string(), "-o", out});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The whole folder is compared, so a temporary or a lock file left behind by a refused
        // import fails the test too.
        EXPECT_TRUE(SameText(before, Describe()));
    }
    std::string after = Describe();
    // The feed's lines form one block, because "feed" and "feed.zip" sort next to each other and
    // no case puts a name between them. If a line of the block has changed, nothing is cut out and
    // the comparison below fails with the full text.
    if (after.find(kFeed) != std::string::npos) {
        after.erase(after.find(kFeed), kFeed.size());
    }
    EXPECT_TRUE(SameText(c.after, after));
}

// A successful import writes three files. For City.txt they are the route file itself,
// City.stops.tsv, where the ending is replaced, and City.txt.routes.tsv, where it is added. A
// refused import must leave none of them behind.
INSTANTIATE_TEST_SUITE_P(
    Import, ImportTarget,
    ::testing::Values(TargetCase{"ANewFile", "feed",
                                 [](const fs::path&) { return std::string("City.txt"); }, 0, "",
                                 "City.stops.tsv file 0644 'name\tlat\tlon\tstop_id'\n"
                                 "City.txt file 0644 <route file>\n"
                                 "City.txt.routes.tsv file 0644 <route table>\n"},
                      TargetCase{"ReplacedFilesKeepTheirModes", "feed",
                                 [](const fs::path& d) {
                                     // The two old files get different modes, so the check can
                                     // tell that each one kept its own. The stops table is new and
                                     // gets 0644 from the umask.
                                     WriteFile(d / "City.txt", "old", 0600);
                                     WriteFile(d / "City.txt.routes.tsv", "old", 0640);
                                     return std::string("City.txt");
                                 },
                                 0, "",
                                 "City.stops.tsv file 0644 'name\tlat\tlon\tstop_id'\n"
                                 "City.txt file 0600 <route file>\n"
                                 "City.txt.routes.tsv file 0640 <route table>\n"},
                      TargetCase{"ALinkIsFollowedAndKept", "feed",
                                 [](const fs::path& d) {
                                     fs::create_directory(d / "real");
                                     // The new content and the old mode 0640 must end up on this
                                     // file behind the link. The two tables are still named after
                                     // the link and lie beside it, not in "real".
                                     WriteFile(d / "real" / "Hue.txt", "old", 0640);
                                     fs::create_symlink("real/Hue.txt", d / "City.txt");
                                     return std::string("City.txt");
                                 },
                                 0, "",
                                 "City.stops.tsv file 0644 'name\tlat\tlon\tstop_id'\n"
                                 "City.txt link -> real/Hue.txt\n"
                                 "City.txt.routes.tsv file 0644 <route table>\n"
                                 "real folder\n"
                                 "real/Hue.txt file 0640 <route file>\n"},
                      TargetCase{"ALinkToNothing", "feed",
                                 [](const fs::path& d) {
                                     // Neither the file nor its folder exists. The import must
                                     // refuse instead of creating the target or replacing the
                                     // link.
                                     fs::create_symlink("missing/Hue.txt", d / "City.txt");
                                     return std::string("City.txt");
                                 },
                                 2, "link to nothing", "City.txt link -> missing/Hue.txt\n"},
                      TargetCase{"AFifo", "feed",
                                 [](const fs::path& d) {
                                     ::mkfifo((d / "City.txt").c_str(), 0644);
                                     // Opening a FIFO for writing waits until someone reads it,
                                     // and nobody does here, so the import has to notice the kind
                                     // of file without such an open.
                                     return std::string("City.txt");
                                 },
                                 2, "FIFO", "City.txt fifo 0644\n"},
                      TargetCase{"AFifoAsTheTable", "feed",
                                 [](const fs::path& d) {
                                     // The route file could be replaced without trouble; only its
                                     // table is a FIFO. That City.txt still reads 'old' shows that
                                     // one bad target stops the whole set.
                                     WriteFile(d / "City.txt", "old", 0644);
                                     ::mkfifo((d / "City.txt.routes.tsv").c_str(), 0644);
                                     return std::string("City.txt");
                                 },
                                 2, "City.txt.routes.tsv: it is a FIFO",
                                 "City.txt file 0644 'old'\n"
                                 "City.txt.routes.tsv fifo 0644\n"},
                      TargetCase{"AFolder", "feed",
                                 [](const fs::path& d) {
                                     fs::create_directory(d / "City.txt");
                                     return std::string("City.txt");
                                 },
                                 2, "folder", "City.txt folder\n"},
                      TargetCase{"TheZipThatIsRead", "feed.zip",
                                 [](const fs::path&) { return std::string("feed.zip"); }, 2,
                                 "feed.zip: it is a file this command reads", ""},
                      TargetCase{"AFileOfTheFeedFolder", "feed",
                                 [](const fs::path&) { return std::string("feed/stops.txt"); }, 2,
                                 "stops.txt: it is a file this command reads", ""},
                      TargetCase{"AHardLinkOfTheZip", "feed.zip",
                                 [](const fs::path& d) {
                                     // A hard link is the same file under another name, so
                                     // comparing paths would not reveal it. Writing to City.txt in
                                     // place would overwrite the zip being read.
                                     fs::create_hard_link(d / "feed.zip", d / "City.txt");
                                     return std::string("City.txt");
                                 },
                                 2, "it is a file this command reads",
                                 "City.txt file 0644 <feed>\n"},
                      TargetCase{"ALinkToAFileOfTheFeed", "feed",
                                 [](const fs::path& d) {
                                     // Since links are followed, writing here would land in
                                     // trips.txt of the feed.
                                     fs::create_symlink("feed/trips.txt", d / "City.txt");
                                     return std::string("City.txt");
                                 },
                                 2, "it is a file this command reads",
                                 "City.txt link -> feed/trips.txt\n"}),
    testsupport::CaseName());

// Two imports of one file at the same time: the second is refused while the first holds the
// lock, and writes nothing.
TEST_F(ImportTargets, ASecondImportOfTheSameFileIsRefusedWhileTheFirstWrites) {
    const fs::path out = m_dir.Path() / "City.txt";
    WriteFile(out, "old", 0644);
    // The test takes the place of the first import by holding the lock file, which is named after
    // the output with ".lock" added.
    const int lock = ::open((out.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(lock, 0);
    // flock belongs to the open file description, so the import, which opens the file for itself,
    // runs into this lock. It lasts until the descriptor is closed below.
    ASSERT_EQ(::flock(lock, LOCK_EX), 0); // as the first import holds it
    const testsupport::ProgramResult r =
        clitest::RunCli({"import-gtfs", (m_dir.Path() / "feed").string(), "-o", out.string()});
    EXPECT_EQ(r.status, 2);
    // The message is compared as a whole, since it has to tell the user which file is held and
    // that nothing was written.
    EXPECT_TRUE(SameText("nalvo-cli: import-gtfs: cannot write " + out.string() +
                             ": another program is writing it now (it holds " + out.string() +
                             ".lock); nothing was written, try again when it ends\n",
                         r.err));
    EXPECT_EQ(testsupport::ReadFileBytes(out), "old");
    ::close(lock);

    // Once it is free, the import runs and leaves no lock file behind.
    const testsupport::ProgramResult again =
        clitest::RunCli({"import-gtfs", (m_dir.Path() / "feed").string(), "-o", out.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    // The lock file was created by this test and not by the import, yet the import that takes it
    // over must remove it when done.
    EXPECT_FALSE(fs::exists(out.string() + ".lock"));
    EXPECT_EQ(testsupport::ReadFileBytes(out), RouteFile());
}

// Many rounds of two real imports of different feeds racing to one file: whatever the timing,
// the route file and its table come from one feed, and an import that lost the race says so.
TEST_F(ImportTargets, RacingImportsNeverMixTheirFeeds) {
    // Adds one route to the small feed. The rows hang together by their ids: route RZ has the trip
    // TZ, and TZ calls at S1 and then S3. A row without its partners would not give a complete
    // route.
    gtfsfeed::Feed other = gtfsfeed::Small();
    other["routes.txt"] += "RZ,A,77,Other,3\n";
    other["trips.txt"] += "RZ,D,TZ,0\n";
    other["stop_times.txt"] += "TZ,,,S1,1\nTZ,,,S3,2\n";
    gtfsfeed::WriteFolder(m_dir.Path() / "other", other);
    const fs::path out = m_dir.Path() / "City.txt";
    // Each feed is first imported alone to a file of its own. This gives the reference pairs of
    // route file and table, made by the same program that races later.
    for (const char* feed : {"feed", "other"}) {
        ASSERT_EQ(clitest::RunCli({"import-gtfs", (m_dir.Path() / feed).string(), "-o",
                                   (m_dir.Path() / (std::string(feed) + ".txt")).string()})
                      .status,
                  0);
    }
    const std::pair<std::string, std::string> results[] = {
        {testsupport::ReadFileBytes(m_dir.Path() / "feed.txt"),
         testsupport::ReadFileBytes(m_dir.Path() / "feed.txt.routes.tsv")},
        {testsupport::ReadFileBytes(m_dir.Path() / "other.txt"),
         testsupport::ReadFileBytes(m_dir.Path() / "other.txt.routes.tsv")}};
    // If both feeds gave the same pair, the check at the end of a round could not tell whose files
    // it sees.
    ASSERT_NE(results[0], results[1]);

    int refused = 0;
    // The output is not removed between rounds, so the first round races to create the files and
    // the later ones race to replace them.
    for (int round = 0; round < 60; ++round) {
        pid_t pids[2] = {};
        for (int k = 0; k < 2; ++k) {
            const std::string feed = (m_dir.Path() / (k == 0 ? "feed" : "other")).string();
            // Each child writes its messages to a file of its own, so that a refusal can be
            // matched with the exit status of the same import.
            const std::string err = (m_dir.Path() / ("err" + std::to_string(k))).string();
            // cargv holds pointers into these strings, so they must stay alive and unchanged until
            // the spawn. The null pointer added below ends the list, as exec requires.
            std::vector<std::string> argv = {NALVO_CLI, "import-gtfs", feed, "-o", out.string()};
            std::vector<char*> cargv;
            for (std::string& a : argv) {
                cargv.push_back(a.data());
            }
            cargv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // O_TRUNC clears the message of the round before, which would otherwise be taken for
            // one of this round.
            posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            ASSERT_EQ(posix_spawn(&pids[k], NALVO_CLI, &actions, nullptr, cargv.data(), environ),
                      0);
            posix_spawn_file_actions_destroy(&actions);
        }
        // Both children are started before either is waited for; that makes it a race. Both have
        // ended by the time the files are read.
        for (int k = 0; k < 2; ++k) {
            int status = 0;
            ::waitpid(pids[k], &status, 0);
            // An exit status has a meaning only if the child exited by itself, so this is checked
            // before WEXITSTATUS is used.
            ASSERT_TRUE(WIFEXITED(status));
            const std::string err =
                testsupport::ReadFileBytes(m_dir.Path() / ("err" + std::to_string(k)));
            // Either outcome is allowed for an import, but one that fails must do so with status 2
            // and the message about the lock. When the two happen to run one after the other, both
            // succeed and the later one's files remain.
            if (WEXITSTATUS(status) != 0) {
                EXPECT_EQ(WEXITSTATUS(status), 2);
                EXPECT_NE(err.find("another program is writing it now"), std::string::npos) << err;
                ++refused;
            }
        }
        const std::pair<std::string, std::string> written = {
            testsupport::ReadFileBytes(out),
            testsupport::ReadFileBytes(out.string() + ".routes.tsv")};
        // The pair is compared as a unit: a route file from "feed" beside a table from "other"
        // equals neither reference. The stops table is not part of this check.
        ASSERT_TRUE(written == results[0] || written == results[1]) << "round " << round;
    }
    // The count goes into the test report and is not asserted, because how often the two really
    // collide depends on timing.
    RecordProperty("refused", refused);
}

// ---- As root, in a private mount namespace on a small tmpfs of its own.

struct RootCase {
    const char* name;
    // Put into the script in place of SETUP, after its `cd "$d"` and `umask 022`. Relative names
    // therefore land in the output folder, and new files are 0644.
    const char* setup; // shell commands run in "$d" before the import
    const char* runAs; // "" as root, else the uid:gid that runs the import
    int status;
    // With "" the check always passes, so the stderr of a successful import is not looked at here.
    const char* errHas;
    const char* after; // `describe` of "$d" afterwards
};

void PrintTo(const RootCase& c, std::ostream* os) {
    *os << c.name;
}

// The program and the feed are copied to a tmpfs that another user may read; the output folder
// is a tmpfs of 400 KB. $1 the mount point, $2 nalvo-cli, $3 the feed, $4 and $5 the expected route
// file and table, $6 the uid:gid to run as, or "".
const char* const kRootScript = R"sh(
set -e
m="$1"
want="$4"
wanttsv="$5"
mount -t tmpfs -o mode=0755 nalvo-test "$m"
d="$m/out"
mkdir "$d"
mount -t tmpfs -o size=400k,mode=0755 nalvo-out "$d"
mkdir "$m/bin"
cp "$2" "$m/bin/nalvo-cli"
cp -r "$3" "$m/feed"
chmod -R a+rX "$m/feed" "$m/bin"
describe() {
    for f in $(ls -A "$d" | LC_ALL=C sort); do
        p="$d/$f"
        c=""
        if [ -f "$p" ] && [ ! -L "$p" ]; then
            if cmp -s "$p" "$want"; then c=" <route file>"
            elif cmp -s "$p" "$wanttsv"; then c=" <route table>"
            else c=" '$(head -c 20 "$p")'"; fi
        fi
        echo "$f $(stat -c '%F %a %u:%g' "$p")$c"
    done
}
cd "$d"
umask 022
SETUP
cd /
set +e
if [ -n "$6" ]; then
    setpriv --reuid "${6%:*}" --regid "${6#*:}" --clear-groups \
        "$m/bin/nalvo-cli" import-gtfs "$m/feed" -o "$d/City.txt" > /dev/null
else
    "$m/bin/nalvo-cli" import-gtfs "$m/feed" -o "$d/City.txt" > /dev/null
fi
echo "status $?"
describe
)sh";

class RootImport : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootImport, IsWrittenOrRefusedWithNothingChanged) {
    const RootCase& c = GetParam();
    testsupport::TempDir dir;
    // The mount point must exist beforehand, because the script mounts its first tmpfs on it as
    // $1.
    std::filesystem::create_directory(dir.Path() / "mnt");
    // The other user must reach the mount point.
    fs::permissions(dir.Path(), fs::perms(0755));
    // A feed whose route file is larger than the tmpfs, for the full disk; the small one else.
    const bool large = std::string(c.name) == "DiskFull";
    gtfsfeed::WriteFolder(dir.Path() / "feed", large ? gtfsfeed::Many(30, 100) : gtfsfeed::Small());
    // The expected files lie outside the mount and are handed to the script as $4 and $5, whose
    // `describe` compares against them. They belong to the small feed; in the DiskFull case
    // nothing has to match them, since City.txt stays 'old'.
    const std::string route = dir.Write("want.txt", RouteFile());
    const std::string table = dir.Write("want.tsv", gtfsfeed::kSmallRouteTable);
    std::string script = kRootScript;
    // The five letters of SETUP are replaced where they first occur, so the word must not appear
    // earlier in the script.
    script.replace(script.find("SETUP"), 5, c.setup);
    std::string whyNot;
    const auto r =
        testsupport::RunInMountNamespace(script,
                                         {(dir.Path() / "mnt").string(), NALVO_CLI,
                                          (dir.Path() / "feed").string(), route, table, c.runAs},
                                         dir.Path(), whyNot);
    // No result means the namespace could not be set up, for instance for lack of rights. The case
    // is then skipped with the reason and not failed.
    if (!r) {
        GTEST_SKIP() << whyNot;
    }
    // The script sends the import's own output to /dev/null, so this text holds just the status
    // line and the description. `set +e` before the import lets the script get that far when the
    // import fails.
    EXPECT_TRUE(SameText("status " + std::to_string(c.status) + "\n" + c.after, r->out));
    EXPECT_NE(r->err.find(c.errHas), std::string::npos) << r->err;
}

// In the link case the script's redirection makes /proc/self/fd/1 lead to /dev/null, hence "it is
// a device". The two immutable cases mirror each other: whichever file cannot be replaced, the
// other must keep 'old' too. In a sticky folder a file can be replaced only by its owner, the
// folder's owner or root, so user 1234 may replace City.txt but not the table of 5678.
INSTANTIATE_TEST_SUITE_P(
    Import, RootImport,
    ::testing::Values(
        RootCase{"ADeviceNode", "mknod City.txt c 1 7; chmod 666 City.txt", "", 2, "it is a device",
                 "City.txt character special file 666 0:0\n"},
        RootCase{"ALinkToTheStandardOutput", "ln -s /proc/self/fd/1 City.txt", "", 2,
                 "it is a device", "City.txt symbolic link 777 0:0\n"},
        RootCase{"OwnerAndModeKept",
                 "printf old > City.txt; chown 1234:5678 City.txt; chmod 640 City.txt", "", 0, "",
                 "City.stops.tsv regular file 644 0:0 'name\tlat\tlon\tstop_id'\n"
                 "City.txt regular file 640 1234:5678 <route file>\n"
                 "City.txt.routes.tsv regular file 644 0:0 <route table>\n"},
        RootCase{"AnImmutableTable",
                 "printf old > City.txt; printf old > City.txt.routes.tsv; "
                 "chattr +i City.txt.routes.tsv",
                 "", 2, "City.txt.routes.tsv: Operation not permitted",
                 "City.txt regular file 644 0:0 'old'\n"
                 "City.txt.routes.tsv regular file 644 0:0 'old'\n"},
        RootCase{"AnImmutableRouteFileAfterItsTable",
                 "printf old > City.txt; printf old > City.txt.routes.tsv; chattr +i City.txt", "",
                 2, "City.txt: Operation not permitted",
                 "City.txt regular file 644 0:0 'old'\n"
                 "City.txt.routes.tsv regular file 644 0:0 'old'\n"},
        RootCase{"AnotherUsersTableInAStickyFolder",
                 "chmod 1777 .; printf old > City.txt; chown 1234:1234 City.txt; "
                 "printf old > City.txt.routes.tsv; chown 5678:5678 City.txt.routes.tsv",
                 "1234:1234", 2, "City.txt.routes.tsv: Operation not permitted",
                 "City.txt regular file 644 1234:1234 'old'\n"
                 "City.txt.routes.tsv regular file 644 5678:5678 'old'\n"},
        RootCase{"DiskFull", "printf old > City.txt", "", 2, "No space left on device",
                 "City.txt regular file 644 0:0 'old'\n"}),
    testsupport::CaseName());

// ---- Signals while the files are written.

// Spawns nalvo-cli with the signals at their defaults, as a shell would start it.
pid_t SpawnCli(std::vector<std::string> args, const std::string& errFile) {
    // The arguments are taken by value because the program's path is put in front as argv[0]. The
    // pointers collected below refer to this copy, which lives until the function returns.
    args.insert(args.begin(), NALVO_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Ignored and blocked signals survive exec. Under nohup, for example, SIGHUP is ignored, and
    // the import would start out ignoring it as well; these two sets give the child default
    // actions and an empty mask.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // posix_spawn looks at the two signal sets only when these flags are given.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawn returns an error number on failure. The caller gets -1 instead, which its check
    // for a pid above zero catches, and both objects are destroyed either way.
    if (posix_spawn(&pid, NALVO_CLI, &actions, &attr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class ImportSignal : public ::testing::TestWithParam<SignalCase> {};

// The import is stopped the moment its first temporary file appears, sent the signal, and let
// go: it must end by that signal, with the old file in place and nothing else beside it.
TEST_P(ImportSignal, EndsTheImportAndRemovesItsTemporaries) {
    const SignalCase& c = GetParam();
    testsupport::TempDir dir;
    // A feed much larger than the small one makes the import write for longer, which leaves more
    // time to stop it between its first temporary file and the last rename.
    gtfsfeed::WriteFolder(dir.Path() / "feed", gtfsfeed::Many(200, 100));
    const fs::path outDir = dir.Path() / "out";
    fs::create_directory(outDir);
    const fs::path out = outDir / "City.txt";
    bool caught = false;
    // Timing decides whether the stop comes before the files are put in place. An attempt that
    // came too late is judged on its own terms and repeated, five attempts at the most.
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        // An attempt that came too late leaves new files behind, so each one starts from an empty
        // folder with just the old file.
        fs::remove_all(outDir);
        fs::create_directory(outDir);
        WriteFile(out, "old", 0644);
        // The watch is in place before the import starts, so a file created at once is not missed.
        // With IN_NONBLOCK a read that finds nothing returns instead of hanging.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, outDir.c_str(), IN_CREATE), 0);
        const pid_t pid =
            SpawnCli({"import-gtfs", (dir.Path() / "feed").string(), "-o", out.string()},
                     (dir.Path() / "err").string());
        ASSERT_GT(pid, 0);
        bool stopped = false;
        bool ended = false;
        while (!stopped && !ended) {
            pollfd p{watch, POLLIN, 0};
            // Waits up to 10 ms for an event. When none came, WNOHANG asks whether the import has
            // ended, without which the loop would run forever after an import that created no
            // temporary file.
            if (::poll(&p, 1, 10) <= 0) {
                int status = 0;
                ended = ::waitpid(pid, &status, WNOHANG) == pid;
                continue;
            }
            // The bytes are read as inotify_event structs below, so the buffer needs their
            // alignment.
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            // One read can return several events of different lengths. If the read failed, n is -1
            // and the loop body is not entered.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Other new files in the folder also raise events and are passed over; a name
                // containing ".tmp-" marks a temporary.
                if (event->len > 0 && std::string(event->name).find(".tmp-") != std::string::npos) {
                    ::kill(pid, SIGSTOP);
                    stopped = true;
                    break;
                }
                // `len` counts the name with its padding, so the header plus `len` leads to the
                // next event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        ASSERT_TRUE(stopped) << "ended without writing: "
                             << testsupport::ReadFileBytes(dir.Path() / "err");
        // SIGSTOP takes effect a moment after it is sent. The wait with WUNTRACED returns once the
        // import really stands still, so the signal sent next stays pending until SIGCONT lets it
        // run.
        int status = 0;
        ::waitpid(pid, &status, WUNTRACED);
        ::kill(pid, c.signal);
        ::kill(pid, SIGCONT);
        ::waitpid(pid, &status, 0);
        // The import must die by the signal itself. Cleaning up and then calling exit would fail
        // here, even with a status such as 130, and a shell could not tell that it was
        // interrupted.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(outDir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        // The content of the output decides which of the two allowed endings this was: the old
        // text means that nothing had been put in place yet.
        if (testsupport::ReadFileBytes(out) != "old") {
            // Stopped as the files were being put in place, which the signal waits for: both
            // are whole and new, then.
            EXPECT_EQ(names, (std::vector<std::string>{"City.stops.tsv", "City.txt",
                                                       "City.txt.routes.tsv"}));
            continue;
        }
        caught = true;
        // City.txt alone means that neither temporaries nor a lock file nor any of the tables
        // stayed behind.
        EXPECT_EQ(names, std::vector<std::string>{"City.txt"});
    }
    // Fails if all attempts came too late, because the clean-up would then never have been tested.
    EXPECT_TRUE(caught) << "the import never showed a temporary file to stop at";
}

// These are the signals of Ctrl-C, of a plain kill and of a closed terminal. Each ends a process
// by default, which is how the import must appear to end.
INSTANTIATE_TEST_SUITE_P(Import, ImportSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT},
                                           SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}),
                         testsupport::CaseName());

} // namespace
