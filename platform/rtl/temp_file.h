// The system's temporary files and the files it writes beside their targets, in one place: the
// temporary folder is TMPDIR when set, else /tmp; files are created exclusively, owner only, and a
// failure names the folder or file, the system's reason and what the user can do.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace rtl {

// The folder of the system's temporary files: TMPDIR when it is set and not empty, else /tmp.
std::string TempFolder();

// Raises the error of a temporary file that `what` describes ("criar o arquivo temporário das
// páginas"), naming the folder, the reason of `err` and the remedy.
[[noreturn]] void TempFolderError(const std::string& what, const std::string& folder, int err);
// Raises "Erro ao gravar o arquivo "FILE": reason".
[[noreturn]] void FileWriteError(const std::string& file, int err);

// An open file: its descriptor and, once asked for, a stdio stream over it; the destructor closes
// both. `Shown()` names it in messages.
class OpenFile {
public:
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    virtual ~OpenFile();

    int Fd() const { return fd_; }
    // A buffered stream over the descriptor (opened on first use, kept until the file is closed).
    std::FILE* Stream();
    const std::string& Shown() const { return shown_; }
    // Writes every byte at the file's position, or raises naming the file.
    void WriteAll(const void* data, size_t size);
    // Flushes the stream and forces the data to the disk; raises naming the file.
    void Sync();
    // Hands the descriptor to the caller, who closes it; the object is left closed.
    int Release();

    // Reads exactly `size` bytes at the file's position (after a Rewind), or raises.
    void ReadAll(void* data, size_t size);
    // Raises the error of a failed write or read of this file with the system's reason.
    [[noreturn]] virtual void Fail(int err) const;

protected:
    OpenFile() = default;
    void Close() noexcept;
    // Flushes the stream; raises naming the file.
    void FlushStream();
    int fd_ = -1;
    std::FILE* f_ = nullptr;
    std::string shown_;
};

// A read/write file in TempFolder() that has no name (O_TMPFILE, else an exclusively created name
// removed at once): its space is freed when it is closed, whatever ends the process. `what` says
// what it holds, for messages ("das páginas do relatório").
class TempFile : public OpenFile {
public:
    explicit TempFile(const std::string& what);
    // Back to the file's start, for reading what was written (stream and descriptor alike).
    void Rewind();

    [[noreturn]] void Fail(int err) const override;

private:
    std::string what_;
};

// A named file in TempFolder() for a program that takes a file name: created O_EXCL|O_NOFOLLOW,
// 0600, under a random name no other user can guess or create first; removed by the destructor, or
// at an interrupt (InstallInterruptCleanup).
class NamedTempFile : public OpenFile {
public:
    // `prefix` and `suffix` frame the random part ("relp-job-", ".pdf").
    NamedTempFile(const std::string& prefix, const std::string& suffix, const std::string& what);
    ~NamedTempFile() override;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int dirFd_ = -1;  // the temporary folder, for its removal at an interrupt
    int slot_ = -1;
};

// A file written beside its target as ".NAME.PID.RANDOM.tmp" (O_EXCL|O_NOFOLLOW, 0600, the NAME
// part shortened so the whole stays a legal file name) and put in its place by Commit: data synced,
// renamed over the target, the folder synced. Every step goes through a descriptor of the folder,
// so a folder renamed or replaced mid-write never sends the file or its removal elsewhere. The
// temporary is held by an advisory lock while it is written; destroyed without Commit, or at SIGTERM,
// SIGINT or SIGHUP, it is removed and the target is untouched. A target that exists and is not a
// regular file (a device, a FIFO, a folder) is refused, never replaced.
class FileBeside : public OpenFile {
public:
    explicit FileBeside(const std::string& target);
    // The same in a folder the caller opened and checked (`folderFd` stays the caller's);
    // `folderShown` names it in messages.
    FileBeside(int folderFd, const std::string& folderShown, const std::string& name);
    ~FileBeside() override;
    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }
    void Commit();

private:
    void Create(int folderFd);
    std::string target_, temp_, name_, tempName_, folder_;
    int dirFd_ = -1;
    int slot_ = -1;
    bool committed_ = false;
};

// Removes the temporaries of this system in `folder` (".NAME.PID.RANDOM.tmp", regular files of
// this user) that no writer holds, whatever their name; returns how many were removed.
int RemoveStaleTemporaries(const std::string& folder);

// Makes SIGTERM, SIGINT and SIGHUP remove the temporaries being written, say so on standard error
// and end the process by the same signal (a non-zero exit). A signal the process ignores stays
// ignored. FileBeside installs it on first use; a host calls it at start so that a run that is
// writing nothing yet also ends with the message.
void InstallInterruptCleanup();

}  // namespace rtl
