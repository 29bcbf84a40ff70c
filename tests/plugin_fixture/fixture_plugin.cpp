// A tiny report library for the host tests: it exports only DBSync, LibExit and Ex_Fixture, and
// writes what each call received (and the session rows it found on the handle) to the file named
// by FIXTURE_REPORT. FIXTURE_MODE makes a call fail: throw_dbsync, throw_entry, throw_unknown;
// "hold" reports the host process's dumpable flag, core limit and the library's own password, then
// waits to be killed.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/secret_env.h"
#include "tests/plugin_fixture/fixture_report.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using fixture::Env;
using fixture::Report;

}  // namespace

FIXTURE_EXPORT void DBSync(void* slot1, void* handle, void* slot3) {
    Report(std::string("DBSync slot1=") + (slot1 ? "set" : "null") + " slot3=" + (slot3 ? "set" : "null"));
    auto* connection = static_cast<db::Connection*>(handle);
    Report("handle=" + connection->Path());
    // Read and consume the rows the way the frame does.
    db::Query q(connection);
    q.SQL().Add("select * from dravo.dravo_session where name like '*BDE*%' order by n_value");
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        Report("row " + q.FieldByName("N_VALUE").AsString() + " " + q.FieldByName("NAME").AsString() + "=" +
               q.FieldByName("C_VALUE").AsString());
    q.Close();
    q.SQL().SetText("delete dravo.dravo_session where name like '*BDE*%'");
    q.ExecSQL();
    if (Env("FIXTURE_MODE") == "throw_dbsync") throw rtl::Exception("falha simulada na conexão");
}

FIXTURE_EXPORT void Ex_Fixture(void* slot1, uint8_t modal) {
    Report("Ex_Fixture modal=" + std::to_string(modal));
    const std::string mode = Env("FIXTURE_MODE");
    if (mode == "throw_entry") throw std::runtime_error("falha simulada no relatório");
    if (mode == "throw_unknown") throw 42;
    if (mode == "hold") {
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        Report("dumpable=" + std::to_string(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) + " core=" +
               std::to_string(core.rlim_cur) + "/" + std::to_string(core.rlim_max));
        // What a library's own connection would log in with, read after the host sealed it away.
        Report("library RELP_DB_PASSWORD=" + rtl::EnvValue("RELP_DB_PASSWORD"));
        Report("waiting");
        for (;;) ::pause();
    }
}

#ifndef FIXTURE_WITHOUT_LIBEXIT
FIXTURE_EXPORT int LibExit() {
    Report("LibExit");
    return 0;
}
#endif
