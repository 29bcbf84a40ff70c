// Temporary files in TMPDIR (else /tmp) and files written beside their targets: exclusive
// creation, owner-only modes, synced renames and messages that say where and why.
#include "platform/rtl/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/rtl/string_list.h"

namespace rtl {

namespace {

// A random part of a file name: 16 letters and digits from the system's random source.
std::string RandomPart() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception(std::string("Não foi possível obter números aleatórios: ") + std::strerror(errno));
        got += static_cast<size_t>(n);
    }
    std::string s;
    for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
    return s;
}

void SplitTarget(const std::string& target, std::string& folder, std::string& name) {
    const size_t slash = target.rfind('/');
    name = slash == std::string::npos ? target : target.substr(slash + 1);
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (name.empty() || name == "." || name == "..") throw EFileError("Nome de arquivo inválido: \"" + target + "\"");
}

// Opens O_EXCL|O_NOFOLLOW names `make()` gives until one is new.
int CreateExclusive(const std::function<std::string()>& make, std::string& path) {
    for (int attempt = 0; attempt < 32; ++attempt) {
        path = make();
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The temporaries being written, for the interrupt handler: a folder descriptor and a name per
// slot, published by the descriptor so the handler reads only whole entries (no allocation, no
// lock: it runs inside a signal). A writer that finds every slot taken still cleans up normally.
struct LiveSlot {
    std::atomic<int> dirFd{-1};
    char name[NAME_MAX + 1] = {};
};
constexpr int kLiveSlots = 64;
LiveSlot g_live[kLiveSlots];

int Publish(int dirFd, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < kLiveSlots; ++i) {
        int expected = -1;
        if (!g_live[i].dirFd.compare_exchange_strong(expected, -2)) continue;
        std::memcpy(g_live[i].name, name.c_str(), name.size() + 1);
        g_live[i].dirFd.store(dirFd);
        return i;
    }
    return -1;
}

void Withdraw(int slot) {
    if (slot >= 0) g_live[slot].dirFd.store(-1);
}

constexpr int kInterruptSignals[] = {SIGTERM, SIGINT, SIGHUP};

void WriteStderr(const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        ssize_t w = ::write(2, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

void OnInterrupt(int sig) {
    const int saved = errno;
    int removed = 0;
    for (LiveSlot& slot : g_live) {
        const int fd = slot.dirFd.load();
        if (fd < 0) continue;
        if (::unlinkat(fd, slot.name, 0) == 0) ++removed;
        // A database being written beside its target may have its log files open beside it.
        char side[NAME_MAX + 16];
        const size_t n = std::strlen(slot.name);
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::memcpy(side, slot.name, n);
            std::memcpy(side + n, suffix, std::strlen(suffix) + 1);
            ::unlinkat(fd, side, 0);
        }
    }
    const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
    WriteStderr("Execução interrompida pelo sinal ");
    WriteStderr(name);
    WriteStderr(removed > 0 ? ": os arquivos em gravação foram descartados e nenhum arquivo anterior foi alterado.\n"
                            : ".\n");
    errno = saved;
    // Ends by the signal itself, so the parent sees what ended the process.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// A name of ours: "." + NAME + "." + digits + "." + letters and digits + ".tmp".
bool IsOurTemporaryName(const std::string& n) {
    if (n.size() < 9 || n[0] != '.' || n.compare(n.size() - 4, 4, ".tmp") != 0) return false;
    const std::string body = n.substr(1, n.size() - 5);
    const size_t r = body.rfind('.');
    if (r == std::string::npos || r + 1 == body.size()) return false;
    for (size_t i = r + 1; i < body.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(body[i]))) return false;
    const size_t p = body.rfind('.', r - 1);
    if (p == std::string::npos || p == 0 || p + 1 == r) return false;
    for (size_t i = p + 1; i < r; ++i)
        if (!std::isdigit(static_cast<unsigned char>(body[i]))) return false;
    return true;
}

// NAME as it goes into the temporary's name: cut (at a character boundary) so that the whole name
// keeps within the system's limit, whatever the length of a legal target name.
std::string ShortenedForTemporary(const std::string& name, size_t overhead) {
    if (name.size() + overhead <= NAME_MAX) return name;
    size_t keep = NAME_MAX > overhead ? NAME_MAX - overhead : 1;
    if (keep > name.size()) keep = name.size();
    while (keep > 1 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep);
}

int RemoveStaleIn(int dirFd) {
    const int scan = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scan < 0) return 0;
    DIR* d = ::fdopendir(scan);
    if (!d) {
        ::close(scan);
        return 0;
    }
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (!IsOurTemporaryName(n)) continue;
        // O_NONBLOCK: a FIFO that merely has such a name must not hold the writer up.
        const int fd = ::openat(dirFd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A writer holds its temporary locked for as long as it writes; one nobody holds is left over.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink > 0 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, n.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

// A target that exists must be a regular file (or a link to one) to be replaced.
void CheckReplaceable(int dirFd, const std::string& name, const std::string& shown) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, 0) != 0) {
        if (errno == ENOENT) return;  // new, or a link to nothing: replacing it loses nothing
        FileWriteError(shown, errno);
    }
    if (!S_ISREG(st.st_mode))
        throw EFileError("\"" + shown + "\" não é um arquivo comum (" +
                         (S_ISDIR(st.st_mode) ? "é uma pasta" : S_ISFIFO(st.st_mode) ? "é um FIFO"
                          : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)      ? "é um dispositivo"
                                                                            : "é um arquivo especial") +
                         ") e não será substituído: informe outro nome de arquivo.");
}


}  // namespace

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t ? t : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

void TempFolderError(const std::string& what, const std::string& folder, int err) {
    const char* remedy = err == ENOSPC || err == EDQUOT || err == EFBIG
                             ? "Libere espaço nessa pasta ou indique em TMPDIR outra pasta com espaço livre."
                             : "Indique em TMPDIR uma pasta existente, gravável e com espaço livre.";
    throw Exception("Não foi possível " + what + " na pasta temporária \"" + folder + "\": " + std::strerror(err) + ". " +
                    remedy);
}

void FileWriteError(const std::string& file, int err) {
    throw EFileError("Erro ao gravar o arquivo \"" + file + "\": " + std::strerror(err));
}

// ---------------------------------------------------------------- OpenFile

OpenFile::~OpenFile() { Close(); }

void OpenFile::Close() noexcept {
    if (f_) std::fclose(f_);  // closes fd_ too
    else if (fd_ >= 0) ::close(fd_);
    f_ = nullptr;
    fd_ = -1;
}

void OpenFile::Fail(int err) const { FileWriteError(shown_, err); }

int OpenFile::Release() {
    FlushStream();
    const int fd = f_ ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : fd_;
    if (!f_) fd_ = -1;
    Close();
    return fd;
}

std::FILE* OpenFile::Stream() {
    if (!f_) {
        f_ = ::fdopen(fd_, "w+b");
        if (!f_) Fail(errno);
    }
    return f_;
}

void OpenFile::FlushStream() {
    errno = 0;
    if (f_ && (std::fflush(f_) != 0 || std::ferror(f_))) Fail(errno ? errno : EIO);
}

void OpenFile::WriteAll(const void* data, size_t size) {
    FlushStream();
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void OpenFile::ReadAll(void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(n < 0 ? errno : EIO);
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void OpenFile::Sync() {
    FlushStream();
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(errno);
}

// ---------------------------------------------------------------- TempFile

TempFile::TempFile(const std::string& what) : what_(what) {
    const std::string dir = TempFolder();
    shown_ = dir;
#ifdef O_TMPFILE
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    // File systems without unnamed files say so; other errors are the folder's.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) TempFolderError("criar o arquivo temporário " + what, dir, errno);
#endif
    std::string path;
    fd_ = CreateExclusive([&] { return dir + "/relp-" + RandomPart() + ".tmp"; }, path);
    if (fd_ < 0) TempFolderError("criar o arquivo temporário " + what, dir, errno);
    ::unlink(path.c_str());
}

void TempFile::Fail(int err) const { TempFolderError("gravar o arquivo temporário " + what_, shown_, err); }

void TempFile::Rewind() {
    FlushStream();
    if (f_) {
        if (std::fseek(f_, 0, SEEK_SET) != 0) Fail(errno);
    } else if (::lseek(fd_, 0, SEEK_SET) < 0) {
        Fail(errno);
    }
}

// ---------------------------------------------------------------- NamedTempFile

NamedTempFile::NamedTempFile(const std::string& prefix, const std::string& suffix, const std::string& what) {
    const std::string dir = TempFolder();
    InstallInterruptCleanup();
    dirFd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) TempFolderError("criar o arquivo temporário " + what, dir, errno);
    // Each name is published before it is created, so an interrupt right after its creation
    // still finds it; the random part makes a name that exists already someone else's only by
    // a chance too small to count.
    for (int attempt = 0; attempt < 32 && fd_ < 0; ++attempt) {
        const std::string name = prefix + RandomPart() + suffix;
        Withdraw(slot_);
        slot_ = Publish(dirFd_, name);
        fd_ = ::openat(dirFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) path_ = dir + "/" + name;
        else if (errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int err = errno == 0 ? EEXIST : errno;
        Withdraw(slot_);
        ::close(dirFd_);
        dirFd_ = -1;
        TempFolderError("criar o arquivo temporário " + what, dir, err);
    }
    shown_ = path_;
}

NamedTempFile::~NamedTempFile() {
    Close();
    if (!path_.empty()) ::unlink(path_.c_str());
    Withdraw(slot_);
    if (dirFd_ >= 0) ::close(dirFd_);
}

// ---------------------------------------------------------------- FileBeside

FileBeside::FileBeside(const std::string& target) : target_(target) {
    SplitTarget(target, folder_, name_);
    shown_ = target;
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw EFileError("Pasta não encontrada: \"" + folder_ + "\"");
    dirFd_ = fd;
    Create(fd);
}

FileBeside::FileBeside(int folderFd, const std::string& folderShown, const std::string& name) {
    std::string ignored;
    SplitTarget(name, ignored, name_);
    if (name_ != name) throw EFileError("Nome de arquivo inválido: \"" + name + "\"");
    folder_ = folderShown;
    target_ = shown_ = folderShown + "/" + name;
    dirFd_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (dirFd_ < 0) FileWriteError(target_, errno);
    Create(dirFd_);
}

void FileBeside::Create(int dirFd) {
    try {
        CheckReplaceable(dirFd, name_, target_);
        InstallInterruptCleanup();
        RemoveStaleIn(dirFd);
        const std::string pid = std::to_string(::getpid());
        const std::string stem = "." + ShortenedForTemporary(name_, 1 + 1 + pid.size() + 1 + 16 + 4) + "." + pid + ".";
        for (int attempt = 0; attempt < 32 && fd_ < 0; ++attempt) {
            tempName_ = stem + RandomPart() + ".tmp";
            // Published before it exists, so an interrupt in the instant after its creation still
            // removes it; a name with our process number that exists already is a leftover of ours.
            Withdraw(slot_);
            slot_ = Publish(dirFd, tempName_);
            const int fd = ::openat(dirFd, tempName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                FileWriteError(target_, errno);
            }
            // Held from here on; a cleaner that took it in the instant before unlinked it: try anew.
            struct stat st {};
            if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
        }
        if (fd_ < 0) FileWriteError(target_, EEXIST);
        temp_ = folder_ + "/" + tempName_;
    } catch (...) {
        Withdraw(slot_);
        slot_ = -1;
        ::close(dirFd_);
        dirFd_ = -1;
        throw;
    }
}

FileBeside::~FileBeside() {
    Close();
    if (!committed_ && !tempName_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    Withdraw(slot_);
    if (dirFd_ >= 0) ::close(dirFd_);
}

void FileBeside::Commit() {
    Sync();
    // What the name holds now may have changed since the writer started.
    CheckReplaceable(dirFd_, name_, target_);
    // Renamed while the temporary is still held, so no cleaner can take it in between; rename
    // replaces whatever the target is (a link included) without following it.
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) FileWriteError(target_, errno);
    committed_ = true;
    Withdraw(slot_);
    slot_ = -1;
    const bool hadStream = f_ != nullptr;
    int rc = hadStream ? std::fclose(f_) : ::close(fd_);
    f_ = nullptr;
    fd_ = -1;
    if (rc != 0) FileWriteError(target_, errno);
    // A folder some file systems cannot sync is no failure of the file that was written.
    ::fsync(dirFd_);
}

int RemoveStaleTemporaries(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const int removed = RemoveStaleIn(fd);
    ::close(fd);
    return removed;
}

void InstallInterruptCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kInterruptSignals) {
            struct sigaction old {};
            // An ignored signal stays ignored, and a handler of the host's own stays its own.
            if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
            struct sigaction sa {};
            sa.sa_handler = OnInterrupt;
            sigemptyset(&sa.sa_mask);
            for (int other : kInterruptSignals) sigaddset(&sa.sa_mask, other);
            sa.sa_flags = SA_RESETHAND;
            ::sigaction(sig, &sa, nullptr);
        }
    });
}

}  // namespace rtl
