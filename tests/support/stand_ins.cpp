// Linked into every test program: before any test runs, stand-ins for the printer tools (`lp`,
// `lpstat`), the desktop opener (`xdg-open`) and the office suite (`soffice`) go first on PATH, so a
// printer list, a print job or a spreadsheet that opens never reaches the machine's own programs.
// A test that needs other answers writes its own stand-ins (tests/support/stand_ins.h).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/stand_ins.h"

namespace {

class StandIns {
public:
    StandIns() : owner_(::getpid()) {
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "relp-stand-ins-XXXXXX").string();
        if (ec || !::mkdtemp(tmpl.data())) return;  // a test that needs them then says so itself
        dir_ = tmpl;
        // No system printer: only the file printer is offered, and a job sent to `lp` fails.
        standin::Write(dir_, "lpstat", "echo 'lpstat: sem impressoras' >&2\nexit 1\n");
        standin::Write(dir_, "lp", "cat > /dev/null\necho 'lp: impressora inexistente' >&2\nexit 1\n");
        // An opener that opens nothing: it notes what it was given and returns at once.
        for (const char* opener : {"xdg-open", "soffice"})
            standin::Write(dir_, opener, "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/" + std::string(opener) + ".log\"\n");
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (dir_.string() + (path && *path ? std::string(":") + path : std::string(":/usr/bin:/bin"))).c_str(), 1);
    }
    ~StandIns() {
        // A forked child that exits runs this too: only the program that made the folder removes it.
        std::error_code ec;
        if (!dir_.empty() && ::getpid() == owner_) std::filesystem::remove_all(dir_, ec);
    }
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

private:
    pid_t owner_;
    std::filesystem::path dir_;
};

const StandIns kStandIns;

}  // namespace
