// The database server a bench runs on: the one ERPDB_SERVER names (its login from ERPHOST_USER and
// ERPHOST_PASSWORD), or else a throwaway cluster started by the project's cluster script in a
// folder of the temporary folder and removed at the end, also when the run is interrupted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace db {
class Connection;
}

namespace relp_bench {

class BenchServer {
public:
    // Throws std::runtime_error saying why there is no server and what to do.
    static std::unique_ptr<BenchServer> FindOrStart();
    ~BenchServer();

    // The seeded year of `items` invoice items a year over `years` years, the same rows as the
    // embedded benches' file of that size, in a database of its own on the server (made, with the
    // ERP's objects, when missing; kept for the next run), with the ERP's functions installed on
    // the connection.
    std::unique_ptr<db::Connection> OpenYear(int64_t items, int years);
    // The server as messages show it.
    std::string Shown() const;

private:
    BenchServer() = default;
    std::string base_;     // the connection string given or made
    std::string cluster_;  // the cluster's folder when the bench started it
};

}  // namespace relp_bench
