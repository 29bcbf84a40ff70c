// The host's command line: erphost --db FILE --lib PATH [--lib PATH] [--entry NAME --modal|--modeless]...
// [--lang 1|2|3] [--company N] [--user NAME] [--script FILE | --headless] [--out DIR [--png N]]
// [--clock "dd/mm/yyyy hh:nn:ss"], or --help.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace host {

struct EntryCall {
    std::string name;
    bool modal = true;
};

struct HostOptions {
    std::string db;         // empty: the demo database (in --out, else the current folder)
    std::vector<std::string> libs;  // one or two report libraries, loaded side by side in this order
    std::vector<EntryCall> entries;  // called in this order
    int language = 0;       // 0: no LANGUAGE row
    std::string company = "1";  // DEFAULT COMPANY
    bool companyGiven = false;  // --company: the host sets the session's company itself
    bool help = false;      // --help: print the usage and run nothing
    std::string user;       // empty: ERPHOST_USER from the environment, else the connection's default
    std::string script;
    bool headless = false;  // --headless: no windows and no user (a modal form closes at once)
    std::string out;
    int pngPages = 0;       // the first pages of each previewed sales statement written as PNG in --out
    double clock = 0;       // --clock: the moment the local clock and SYSDATE stand at (0: the system clock)
};

// A command line the host cannot run; the message is for the user.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// At most this many --lib: the two report libraries side by side.
inline constexpr size_t kMaxLibraries = 2;

// Reads argv[1..]; --modal / --modeless apply to the --entry before them (modal by default).
// The library's own exports (DBSync, LibExit) are no entry points.
HostOptions ParseHostOptions(const std::vector<std::string>& args);
const char* HostUsage();
// The usage with a line on each option, for --help; then, for each library given, its entry points
// with their report names (entryPoints: one block of lines per library, already written).
std::string HostHelp(const std::string& entryPoints = "");

}  // namespace host
