// Printer list, print dialog hook and spooling through lp, all without a shell.
#include "platform/report/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/report/devices.h"
#include "platform/rtl/child_process.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"

namespace report {

namespace {
// Shared by the printer override list and the dialog hook, read and changed from any thread.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& Override() {
    static std::vector<std::string> v;
    return v;
}
PrintDialogFn& Dialog() {
    static PrintDialogFn f;
    return f;
}
// Splits a command's output into lines, trimming trailing CR and spaces and dropping empty lines.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t b = 0;
    while (b < s.size()) {
        size_t e = s.find('\n', b);
        if (e == std::string::npos) e = s.size();
        std::string line = s.substr(b, e - b);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) out.push_back(line);
        b = e + 1;
    }
    return out;
}
}  // namespace

// Runs argv[0], looked up in PATH, without a shell. Stdin comes from `input` or /dev/null, stdout
// goes to *out or /dev/null, and stderr is discarded. Returns the exit status, or -1 when the
// command can't start or doesn't exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string* out, int input) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child sees no password, secret or token of ours.
    rtl::ChildEnvironment env;
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (input >= 0) posix_spawn_file_actions_adddup2(&fa, input, 0);
    else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out) {
        // O_CLOEXEC keeps both pipe ends out of the child; only the copy placed on fd 1 reaches
        // it.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&fa);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.Get());
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end is closed at once, so read sees end of file when the child closes its
    // output.
    if (out) close(fds[1]);
    if (rc != 0) {
        if (out) close(fds[0]);
        return -1;
    }
    if (out) {
        char buf[4096];
        ssize_t n;
        // Reads to end of file, retrying reads interrupted by a signal.
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out->append(buf, static_cast<size_t>(n));
        close(fds[0]);
    }
    int status = 0;
    // Reaps the child, retrying on EINTR.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // Exit status 127, conventionally "command could not be run", counts as a failure to start.
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
    return -1;
}

// The file printer is always the last entry, whether the names come from SetPrinters or from
// lpstat.
std::vector<std::string> Printers() {
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (!Override().empty()) {
            std::vector<std::string> v = Override();
            if (v.back() != kFilePrinter) v.push_back(kFilePrinter);
            return v;
        }
    }
    std::string out;
    std::vector<std::string> v;
    // lpstat -e lists one destination per line. If it fails, only the file printer is offered.
    if (RunProgram({"lpstat", "-e"}, &out) == 0) v = Lines(out);
    v.push_back(kFilePrinter);
    return v;
}

void SetPrinters(std::vector<std::string> names) {
    std::lock_guard<std::mutex> lock(Mutex());
    Override() = std::move(names);
}

// Returns 0 when the list is overridden, lpstat fails, or the default isn't in the list.
int DefaultPrinterIndex() {
    std::vector<std::string> list = Printers();
    std::string out;
    bool overridden;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        overridden = !Override().empty();
    }
    if (!overridden && RunProgram({"lpstat", "-d"}, &out) == 0) {
        // "system default destination: NAME"
        size_t c = out.rfind(':');
        if (c != std::string::npos) {
            std::string name = out.substr(c + 1);
            while (!name.empty() && (name.front() == ' ')) name.erase(name.begin());
            while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i] == name) return static_cast<int>(i);
        }
    }
    return 0;
}

void SetPrintDialog(PrintDialogFn fn) {
    std::lock_guard<std::mutex> lock(Mutex());
    Dialog() = std::move(fn);
}

// The hook is copied under the lock and run without it, since Printers() takes the lock again.
// With no hook the job goes ahead unchanged.
bool RunPrintDialog(PrintJob& job) {
    PrintDialogFn fn;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        fn = Dialog();
    }
    if (!fn) return true;
    return fn(job, Printers());
}

// 0 to 0 means all pages, and 0 on one side leaves that end open. From 3 to 0 of 10 pages gives
// 3..10; 5 to 2 throws.
void CheckPageRange(int fromPage, int toPage, int pageCount) {
    if (fromPage == 0 && toPage == 0) return;
    int last = toPage == 0 ? pageCount : toPage;
    int first = fromPage == 0 ? 1 : fromPage;
    if (first < 1 || last > pageCount || first > last) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "Intervalo de páginas inválido: %d a %d (o relatório tem %d páginas)", fromPage,
                      toPage, pageCount);
        throw rtl::Exception(buf);
    }
}

PrintOutput::PrintOutput(const PrintJob& job, int pageCount) : job_(job) {
    CheckPageRange(job.fromPage, job.toPage, pageCount);
    std::vector<std::string> list = Printers();
    // A negative index picks the system default.
    int index = job.printerIndex >= 0 ? job.printerIndex : DefaultPrinterIndex();
    if (index < 0 || index >= static_cast<int>(list.size()))
        throw rtl::Exception("Impressora inválida (índice " + std::to_string(index) + ")");
    printer_ = list[static_cast<size_t>(index)];
    // Printing to a file writes the PDF straight to job.fileName. Clearing printer_ marks that
    // nothing is spooled.
    if (job.printToFile || printer_ == kFilePrinter) {
        if (job.fileName.empty()) throw rtl::Exception("Não foi informado o arquivo para a impressão.");
        pdf_ = std::make_unique<PdfWriter>(job.fileName, job.fromPage, job.toPage);
        printer_.clear();
    } else {
        // The job has no name: lp reads it from its standard input, and it is gone once closed.
        jobFile_ = std::make_unique<rtl::TempFile>("da impressão do relatório");
        pdf_ = std::make_unique<PdfWriter>(*jobFile_, job.fromPage, job.toPage);
    }
    tee_ = std::make_unique<CaptureTee>(*pdf_);
}

PrintOutput::~PrintOutput() = default;

void PrintOutput::Take(const Document& doc, const Page& page) { tee_->Take(doc, page); }

void PrintOutput::Finish() {
    pdf_->Finish();
    if (!jobFile_) return;
    // lp reads the job file from its start.
    jobFile_->Rewind();
    std::vector<std::string> argv = {"lp", "-d", printer_, "-n", std::to_string(std::max(1, job_.copies))};
    if (!job_.title.empty()) {
        argv.push_back("-t");
        argv.push_back(job_.title);
    }
    int rc = RunProgram(argv, nullptr, jobFile_->Fd());
    // The temporary file is released once lp has returned, whatever its result.
    jobFile_.reset();
    if (rc != 0) throw rtl::Exception("Erro ao enviar o relatório para a impressora \"" + printer_ + "\".");
}

// Replays every spooled page into the output, then Finish writes the PDF and spools it.
void SendToPrinter(const Document& doc, PageSpool& pages, const PrintJob& job) {
    PrintOutput out(job, pages.Count());
    pages.Replay(doc, out);
    out.Finish();
}

}  // namespace report
