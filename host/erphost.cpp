// erphost: the ERP host stand-in. Loads one or two report libraries, hands them the database
// connection and the session parameters, calls their entry points (from the command line or its
// own menu window) and unloads them. Progress and errors on stderr.
#include <iostream>
#include <string>
#include <vector>

#include "host/core_guard.h"
#include "host/host_options.h"
#include "host/host_run.h"
#include "platform/rtl/secret_env.h"
#include "platform/rtl/temp_file.h"

int main(int argc, char** argv) {
    // Passwords reach this process in its environment, before anything else runs: taken out of it
    // at once, so that no child inherits them and the process's environment shows them no more.
    host::ForbidCoreDumps();
    // ... and leave it for memory that no dump holds, before any library or thread can copy them.
    rtl::SealSecretEnvironment();
    // An interrupted print or export removes what it was writing and says so.
    rtl::InstallInterruptCleanup();
    std::vector<std::string> args(argv + 1, argv + argc);
    host::HostOptions options;
    try {
        options = host::ParseHostOptions(args);
    } catch (const host::UsageError& e) {
        std::cerr << "erphost: " << e.what() << "\n" << host::HostUsage() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << host::HostHelp(host::EntryPointsHelp(options.libs, options.language)) << "\n";
        return 0;
    }
    return host::RunHost(options, std::cerr);
}
