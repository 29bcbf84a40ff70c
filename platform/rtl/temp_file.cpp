// Temporary files in TMPDIR (else /tmp) and files written beside their targets: exclusive
// creation, owner-only modes, synced renames and messages that say where and why.
#include "platform/rtl/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // A folder some file systems cannot sync is no failure of the file that was written.
    ::fsync(fd);
    ::close(fd);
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
    fd_ = CreateExclusive([&] { return dir + "/" + prefix + RandomPart() + suffix; }, path_);
    if (fd_ < 0) {
        path_.clear();
        TempFolderError("criar o arquivo temporário " + what, dir, errno);
    }
    shown_ = path_;
}

NamedTempFile::~NamedTempFile() {
    Close();
    if (!path_.empty()) ::unlink(path_.c_str());
}

// ---------------------------------------------------------------- FileBeside

FileBeside::FileBeside(const std::string& target) : target_(target) {
    std::string name;
    SplitTarget(target, folder_, name);
    shown_ = target;
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EFileError("Pasta não encontrada: \"" + folder_ + "\"");
    RemoveStaleTemporaries(target);
    const std::string stem = folder_ + "/." + name + "." + std::to_string(::getpid()) + ".";
    fd_ = CreateExclusive([&] { return stem + RandomPart() + ".tmp"; }, temp_);
    if (fd_ < 0) {
        temp_.clear();
        FileWriteError(target, errno);
    }
}

FileBeside::~FileBeside() {
    Close();
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void FileBeside::Commit() {
    Sync();
    const bool hadStream = f_ != nullptr;
    int rc = hadStream ? std::fclose(f_) : ::close(fd_);
    f_ = nullptr;
    fd_ = -1;
    if (rc != 0) FileWriteError(target_, errno);
    // rename replaces whatever the target is (a link included) without following it.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) FileWriteError(target_, errno);
    committed_ = true;
    SyncFolder(folder_);
}

int RemoveStaleTemporaries(const std::string& target) {
    std::string folder, name;
    SplitTarget(target, folder, name);
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    const std::string head = "." + name + ".";
    int removed = 0;
    while (const dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // ".NAME." + pid + "." + random + ".tmp"
        if (n.size() <= head.size() + 4 || n.compare(0, head.size(), head) != 0 || n.compare(n.size() - 4, 4, ".tmp") != 0)
            continue;
        const std::string rest = n.substr(head.size(), n.size() - head.size() - 4);
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.find_first_not_of("0123456789") != dot) continue;
        if (rest.find('.', dot + 1) != std::string::npos) continue;
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        // A process that still runs may be writing it; only one that is gone left it behind.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + n;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace rtl
