#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// A file that cannot or must not be written; the message names it.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files that one command writes together, replaced all at once or not at all.
//
// - A target is absent or a regular file. A symbolic link is followed to the regular file it
//   names, and that file is replaced while the link stays: a city file linked from elsewhere
//   keeps being the file its link names. Devices, FIFOs, sockets, folders and links to nothing
//   are refused, and so is every file protected as an input (compared by device and inode, so a
//   hard link or a link to an input is refused too).
// - A replaced file keeps its mode, and its owner and group where the system permits.
// - Each target's bytes go to a temporary file beside it ("TARGET.tmp-XXXXXX"), written in full
//   and flushed to the disk before anything is replaced.
// - Commit renames the temporaries onto their targets: the side files first, the main file
//   (the first one added) last, so that replacing it commits the set. When a rename fails, the
//   side files already replaced are put back as they were. While the renames run, the signals
//   below wait, so none ends the program half-way.
// - From the first temporary to the last rename an advisory lock (flock) is held on
//   "MAIN.lock" beside the main file; a second writer of the same main file fails at once with a
//   message instead of mixing its files with the first one's (failing tells a script that two
//   of its imports overlap; waiting could hang it behind a stuck one). The holder removes the
//   lock file when it is done.
// - Temporaries and the lock file are removed on every way out: an error, the destructor, and
//   SIGINT, SIGTERM, SIGHUP and SIGQUIT (a handler removes them, then the signal ends the
//   program as it would have). A signal the program ignores stays ignored.
// - What a crash (SIGKILL, power loss) leaves: each target is whole, its old or its new bytes;
//   the main file is new only when every side file is new; a side file may already be new beside
//   the old main file, and a temporary or a "SIDE.old-XXXXXX" copy may remain beside it. Running
//   the command again makes them agree.
//
// One set at a time per program: the signal handlers know a fixed number of temporaries and
// are not meant for several threads writing sets at once.
class OutputSet {
public:
    OutputSet();
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Refuses as a target the file at `path` or, when it is a folder, every file in it.
    // Nothing happens when `path` does not exist.
    void Protect(const std::string& path);
    // Adds a target, checked now (throws OutputError naming it); the first one added is the
    // main file. Returns its index for Write.
    std::size_t Add(const std::string& target);
    // The complete bytes of target `index`, written to its temporary file. Throws OutputError
    // (nothing is replaced then; the temporaries go with the set).
    void Write(std::size_t index, std::string_view bytes);
    // Replaces every target by its temporary (each must have been written). Throws OutputError,
    // every target as it was, when a rename fails.
    void Commit();

    struct Target;

private:
    void Lock();

    std::vector<std::unique_ptr<Target>> m_targets;
    std::vector<std::pair<unsigned long long, unsigned long long>> m_protected; // device, inode
    int m_lockFd = -1;
    std::string m_lockPath;
    std::size_t m_lockSlot = 0;
};

} // namespace tools
