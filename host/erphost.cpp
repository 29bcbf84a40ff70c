// erphost: the ERP host stand-in. Loads one report library, hands it the database connection and
// the session parameters, calls its entry points and unloads it. Progress and errors on stderr.
#include <iostream>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/host_run.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    host::HostOptions options;
    try {
        options = host::ParseHostOptions(args);
    } catch (const host::UsageError& e) {
        std::cerr << "erphost: " << e.what() << "\n" << host::HostUsage() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << host::HostHelp() << "\n";
        return 0;
    }
    return host::RunHost(options, std::cerr);
}
