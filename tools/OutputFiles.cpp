#include "tools/OutputFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tools {

namespace {

// The temporaries of the program, as a signal handler may read them: fixed slots of plain
// characters, a slot's path complete before it is marked used.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kSignalCount = std::size(kCleanupSignals);
constexpr std::size_t kSlots = 64;

struct Slot {
    volatile std::sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};

Slot g_slots[kSlots];
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
std::size_t g_slotsInUse = 0;

extern "C" void RemoveTemporariesAndEnd(int signal) {
    // Only async-signal-safe calls: unlink, sigaction, raise.
    for (const Slot& slot : g_slots) {
        if (slot.used != 0) {
            ::unlink(slot.path);
        }
    }
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kCleanupSignals[i] == signal && g_installed[i]) {
            ::sigaction(signal, &g_previous[i], nullptr);
            g_installed[i] = false;
        }
    }
    // Blocked while the handler runs: delivered, with the old disposition, as it returns.
    ::raise(signal);
}

sigset_t CleanupSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCleanupSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

// Holds the cleanup signals back for its lifetime: the slots change, or the targets are
// replaced, in one piece as far as those signals can tell.
class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t set = CleanupSignalSet();
        ::sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &m_old, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_old{};
};

void InstallHandlers() {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction old {};
        ::sigaction(kCleanupSignals[i], nullptr, &old);
        // A program started with a signal ignored (nohup) keeps ignoring it.
        if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN) {
            g_installed[i] = false;
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndEnd;
        action.sa_mask = CleanupSignalSet();
        g_previous[i] = old;
        g_installed[i] = ::sigaction(kCleanupSignals[i], &action, nullptr) == 0;
    }
}

void RestoreHandlers() {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (g_installed[i]) {
            ::sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
    }
}

// Call with the signals held.
std::size_t RegisterTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        throw OutputError("cannot write " + path + ": the path is too long");
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (slot.used == 0) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            slot.used = 1;
            if (g_slotsInUse++ == 0) {
                InstallHandlers();
            }
            return i;
        }
    }
    throw OutputError("cannot write " + path + ": too many files are being written at once");
}

// Call with the signals held.
void ForgetTemporary(std::size_t slot) {
    g_slots[slot].used = 0;
    if (--g_slotsInUse == 0) {
        RestoreHandlers();
    }
}

std::string Why(int error) {
    return std::strerror(error);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "it is a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a regular file";
    }
    if (S_ISFIFO(mode)) {
        return "it is a FIFO, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a regular file";
    }
    return "it is not a regular file";
}

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            if (w == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// A copy of `path` under a fresh name beside it, as a hard link where the file system allows
// it, else by copying the bytes. Empty, with errno set, when neither works.
std::string KeepOldCopy(const std::string& path, const struct stat& st) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + ".old-XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return {};
        }
        ::close(fd);
        ::unlink(name.c_str());
        if (::link(path.c_str(), name.c_str()) == 0) {
            return name;
        }
        if (errno == EEXIST) {
            continue; // taken between the two calls: another name
        }
        break;
    }
    std::string name = path + ".old-XXXXXX";
    const int out = ::mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        return {};
    }
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool copied = in >= 0;
    char buffer[1 << 16];
    while (copied) {
        const ssize_t r = ::read(in, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            copied = r == 0;
            break;
        }
        copied = WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(r)));
    }
    if (copied) {
        copied = ::fchmod(out, st.st_mode & 07777) == 0;
        (void)::fchown(out, st.st_uid, st.st_gid);
    }
    int error = errno;
    if (in >= 0) {
        ::close(in);
    }
    if (::close(out) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        ::unlink(name.c_str());
        errno = error;
        return {};
    }
    return name;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: the renames are done, nothing is left to undo
        ::close(fd);
    }
}

} // namespace

struct OutputSet::Target {
    std::string given;    // as the caller named it, for messages
    std::string resolved; // the file replaced: `given`, or the regular file its link names
    bool exists = false;
    struct stat st {};
    std::string temp;
    std::size_t slot = 0;
    int fd = -1;
    bool written = false;
    std::string backup; // the old bytes of a replaced side file, until the set is committed
};

OutputSet::OutputSet() = default;

OutputSet::~OutputSet() {
    const SignalsHeld held;
    for (const auto& target : m_targets) {
        if (target->fd >= 0) {
            ::close(target->fd);
        }
        if (!target->temp.empty()) {
            ::unlink(target->temp.c_str());
            ForgetTemporary(target->slot);
        }
    }
    if (m_lockFd >= 0) {
        // Removed while it is still held: whoever opened it meanwhile sees that it is gone.
        ::unlink(m_lockPath.c_str());
        ForgetTemporary(m_lockSlot);
        ::close(m_lockFd);
    }
}

void OutputSet::Protect(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        m_protected.emplace_back(st.st_dev, st.st_ino);
        return;
    }
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        struct stat file {};
        if (::fstatat(::dirfd(folder), entry->d_name, &file, 0) == 0 && !S_ISDIR(file.st_mode)) {
            m_protected.emplace_back(file.st_dev, file.st_ino);
        }
    }
    ::closedir(folder);
}

std::size_t OutputSet::Add(const std::string& target) {
    auto t = std::make_unique<Target>();
    t->given = target;
    t->resolved = target;
    const std::string refused = "cannot write " + target + ": ";
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            throw OutputError(refused + Why(errno));
        }
    } else {
        if (S_ISLNK(st.st_mode)) {
            char* real = ::realpath(target.c_str(), nullptr);
            if (real == nullptr) {
                throw OutputError(refused + "it is a link to nothing that can be written (" +
                                  Why(errno) + ")");
            }
            t->resolved = real;
            std::free(real);
            if (::stat(t->resolved.c_str(), &st) != 0) {
                throw OutputError(refused + Why(errno));
            }
        }
        if (!S_ISREG(st.st_mode)) {
            throw OutputError(refused + KindOf(st.st_mode));
        }
        t->exists = true;
        t->st = st;
        for (const auto& [device, inode] : m_protected) {
            if (device == st.st_dev && inode == st.st_ino) {
                throw OutputError(refused + "it is a file this command reads");
            }
        }
        for (const auto& other : m_targets) {
            if (other->exists && other->st.st_dev == st.st_dev && other->st.st_ino == st.st_ino) {
                throw OutputError(refused + "it is also written as " + other->given);
            }
        }
    }
    m_targets.push_back(std::move(t));
    return m_targets.size() - 1;
}

namespace {

// One try at the lock on `lockPath`: its descriptor, or -1 when the file was removed (by the
// holder that was done) between opening and locking it, so the lock counts for nothing.
int TryLock(const std::string& lockPath, const std::string& failed) {
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        throw OutputError(failed + "cannot open its lock file " + lockPath + ": " + Why(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw OutputError(failed + "its lock file " + lockPath + " is not a regular file");
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            throw OutputError(failed + "another program is writing it now (it holds " + lockPath +
                              "); nothing was written, try again when it ends");
        }
        throw OutputError(failed + "cannot lock " + lockPath + ": " + Why(error));
    }
    struct stat now {};
    if (::stat(lockPath.c_str(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void OutputSet::Lock() {
    if (m_lockFd >= 0) {
        return;
    }
    const Target& main = *m_targets.front();
    const std::string lockPath = main.resolved + ".lock";
    const std::string failed = "cannot write " + main.given + ": ";
    // The lock file is removed by its holder: a lock taken on a file that is no longer the one
    // at lockPath is taken again on the file that is.
    const SignalsHeld held;
    int fd = -1;
    while ((fd = TryLock(lockPath, failed)) < 0) {
    }
    try {
        m_lockSlot = RegisterTemporary(lockPath);
    } catch (...) {
        ::unlink(lockPath.c_str());
        ::close(fd);
        throw;
    }
    m_lockFd = fd;
    m_lockPath = lockPath;
}

void OutputSet::Write(std::size_t index, std::string_view bytes) {
    Target& t = *m_targets.at(index);
    const std::string failed = "cannot write " + t.given + ": ";
    Lock();
    {
        const SignalsHeld held;
        std::string pattern = t.resolved + ".tmp-XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            throw OutputError(failed + Why(errno));
        }
        try {
            t.slot = RegisterTemporary(pattern);
        } catch (...) {
            ::close(fd);
            ::unlink(pattern.c_str());
            throw;
        }
        t.temp = pattern;
        t.fd = fd;
    }
    if (t.exists) {
        // The owner first: changing it may clear the set-id bits that the mode then restores.
        (void)::fchown(t.fd, t.st.st_uid, t.st.st_gid);
        ::fchmod(t.fd, t.st.st_mode & 07777);
    } else {
        // mkstemp makes the file private; give it the mode a new file would have.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(t.fd, 0666 & ~mask);
    }
    if (!WriteAll(t.fd, bytes) || ::fsync(t.fd) != 0) {
        throw OutputError(failed + Why(errno));
    }
    const int fd = t.fd;
    t.fd = -1;
    if (::close(fd) != 0) {
        throw OutputError(failed + Why(errno));
    }
    t.written = true;
}

void OutputSet::Commit() {
    if (m_targets.empty()) {
        return;
    }
    for (const auto& t : m_targets) {
        if (!t->written) {
            throw std::logic_error("OutputSet::Commit before every file is written");
        }
    }
    // Side files first, the main file last: replacing it commits the set.
    std::vector<Target*> order;
    for (std::size_t i = 1; i < m_targets.size(); ++i) {
        order.push_back(m_targets[i].get());
    }
    order.push_back(m_targets.front().get());

    const SignalsHeld held;
    const auto dropBackups = [&] {
        for (Target* t : order) {
            if (!t->backup.empty()) {
                ::unlink(t->backup.c_str());
                t->backup.clear();
            }
        }
    };
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        Target& t = *order[i];
        if (t.exists) {
            t.backup = KeepOldCopy(t.resolved, t.st);
            if (t.backup.empty()) {
                const int error = errno;
                dropBackups();
                throw OutputError(
                    "cannot write " + t.given +
                    ": cannot keep its old bytes while it is replaced: " + Why(error));
            }
        }
    }
    for (std::size_t done = 0; done < order.size(); ++done) {
        Target& t = *order[done];
        if (::rename(t.temp.c_str(), t.resolved.c_str()) != 0) {
            std::string message = "cannot write " + t.given + ": " + Why(errno);
            // Put back what was replaced already, newest first.
            for (std::size_t k = done; k-- > 0;) {
                Target& back = *order[k];
                const bool restored =
                    back.exists ? ::rename(back.backup.c_str(), back.resolved.c_str()) == 0
                                : ::unlink(back.resolved.c_str()) == 0;
                if (restored) {
                    back.backup.clear();
                } else {
                    message += "; " + back.given + " is new and could not be put back (" +
                               Why(errno) + ")" +
                               (back.backup.empty() ? "" : ", its old bytes are in " + back.backup);
                    back.backup.clear(); // kept on disk for the user
                }
            }
            dropBackups();
            throw OutputError(message);
        }
        t.temp.clear();
        ForgetTemporary(t.slot);
    }
    dropBackups();
    std::vector<std::string> folders;
    for (const Target* t : order) {
        const std::string folder = FolderOf(t->resolved);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
            SyncFolder(folder);
        }
    }
}

} // namespace tools
