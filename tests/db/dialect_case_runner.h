// Runner of SQL case files: each case sets up tables, binds parameters, runs a statement through
// db::Query and compares the rows (or the error) with the file. The dialect cases use it, and so
// can any other suite of SQL texts (the frame's texts over the seeded schema).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"

namespace dbtest {

// A step of a case over two sessions: on session A or B, in the order written.
struct SessionStep {
    char session = 'A';
    enum class Kind { Begin, Commit, Rollback, Exec, Query } kind = Kind::Exec;
    std::string sql;
    std::vector<std::string> expected;  // a query's rows
    bool expectRows = false;
    std::vector<std::string> errors;    // parts the step's error text holds, all of them
    int waitedMs = -1;                  // the step fails only after waiting at least this long
    int line = 0;
};

struct SqlCase {
    std::string name;
    int line = 0;                       // where the case starts in its file
    std::vector<std::string> fixtures;  // names of shared setup blocks, run first
    std::vector<std::string> setup;     // statements run with Connection::Execute
    std::vector<std::pair<std::string, rtl::Variant>> binds;
    std::vector<std::string> exec;      // statements run with Query::ExecSQL and the binds
    std::vector<long> rows;             // per exec statement: its RowsAffected, or -1 unchecked
    std::string query;                  // opened with the binds; its rows are compared
    std::vector<std::string> expected;  // rows, values joined with " | "
    bool expectRows = false;
    std::string error;                  // expected part of the error text
    std::string types;                  // field types, joined with " "
    std::string columns;                // field names, joined with " | "
    std::string format;                 // a number mask the query's figures are printed with
    std::map<std::string, std::string> outBinds;  // parameter values after exec
    std::string clock;                  // SYSDATE as dd/mm/yyyy hh:nn:ss
    std::string rolePassword;
    std::string fallback;  // what the typed tree may leave to the token passes in this case's texts
    // Two sessions on one database: `setup` is committed on A before the steps, `teardown` runs on
    // A at the end whatever happened; B waits for a lock `lockWaitMs` (ConnectionSettings::busyTimeoutMs).
    std::vector<SessionStep> steps;
    std::vector<std::string> teardown;
    int lockWaitMs = -1;
    std::string serverOnly;  // why the embedded engine cannot show this case; it runs on a server only
    bool TwoSessions() const { return !steps.empty(); }
};

struct SqlCaseFile {
    std::map<std::string, std::vector<std::string>> fixtures;
    std::vector<SqlCase> cases;
};

// Format (one keyword line starts each section; '#' lines are comments):
//   fixture NAME / statements / end       a setup block cases can `use`
//   case NAME
//   use NAME                               run a fixture first
//   clock dd/mm/yyyy hh:nn:ss              SYSDATE of the connection
//   rolepassword TEXT
//   setup  / statements                    each ends with a line ending in ';'
//   bind NAME TYPE VALUE                   TYPE: int, float, str, date, null
//   exec   / statement                     (several allowed)
//   rows N                                 Query::RowsAffected after the exec statement before it
//   out NAME VALUE                         a parameter's value after the exec statements
//   query  / SELECT ...
//   columns A | B     types Integer String
//   format MASK                            the query's numbers as a layout's mask prints them
//   ----   / expected rows, "a | b", NULL for null
//   error TEXT                             the statement fails with TEXT in the message
//   fallback TEXT                          the typed tree leaves its statements to the token passes,
//                                          for the reason TEXT (any other reason, or none given, fails)
// A case over two sessions A and B of one database writes its steps in order, each `on` line one:
//   lockwait MS                            how long a session waits for a lock before ORA-00054
//   serveronly TEXT                        the embedded engine cannot show it, for the reason TEXT
//   on A begin | on A commit | on A rollback
//   on B exec  / statement
//   on B query / SELECT ...   then ---- and its rows, or:
//   error TEXT                             (one or more) the step fails with every TEXT in the message
//   waited MS                              ... and only after waiting at least MS milliseconds
//   teardown / statements                  run on A at the end, whatever happened
// Keywords are lower case and stand at the start of a line. Lines starting with CASE or END, in
// any letter case, belong to the SQL around them, so SQL is written with its natural breaks:
//   - `case NAME` (NAME one word) starts a case only at the start of the file or after a blank line
//     (comment lines may stand between): write a blank line before every case;
//   - `end` alone closes a fixture only where a statement has just ended (its previous line ends in
//     ';'), and means nothing elsewhere.
SqlCaseFile ParseSqlCases(const std::string& text);
SqlCaseFile LoadSqlCases(const std::string& path);

// A value as the case files write it: NULL, integers, floats with '.', dates dd/mm/yyyy[ hh:nn:ss].
std::string RenderField(const db::Field& f);

// Every statement a case runs must be read whole by the typed tree (or be plain DDL), so that no
// text loses its checks and decimal arithmetic unnoticed.
// Runs a case on a fresh in-memory connection (after `prepare`, e.g. installing a schema); a case
// over two sessions, on two connections to a database file of its own (`prepare` run on both).
// Returns "" when it passes, else what differed.
std::string RunSqlCase(const SqlCaseFile& file, const SqlCase& c,
                       const std::function<void(db::Connection&)>& prepare = {});
// Runs a case on an open connection (e.g. one seeded database shared by many cases) inside a
// transaction that is rolled back afterwards; the clock and role password are restored. A case
// over two sessions uses `conn` as A and a second session on the same database as B (opened by
// `openOther`; without it, by conn's connection string and settings), and commits its setup.
using SessionOpener = std::function<std::unique_ptr<db::Connection>(int lockWaitMs)>;
std::string RunSqlCaseOn(db::Connection& conn, const SqlCaseFile& file, const SqlCase& c, const SessionOpener& openOther = {});

}  // namespace dbtest
