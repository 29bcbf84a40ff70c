// Parser and runner of SQL case files (see dialect_case_runner.h for the format).
#include "tests/db/dialect_case_runner.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/db/errors.h"
#include "platform/rtl/formats.h"
#include "platform/rtl/variant.h"

namespace dbtest {

namespace {

// Strips spaces, tabs and carriage returns from both ends, so lines read by getline from a file
// with CRLF ends lose their '\r'; an all-blank line becomes "".
std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// True when line is exactly kw, or kw followed by a space; rest then gets the trimmed remainder
// ("" for the bare keyword). Matching is case sensitive, so "rows 3" gives rest "3" while "rows_x"
// and "ROWS 3" are no match.
bool Keyword(const std::string& line, const char* kw, std::string* rest = nullptr) {
    std::string k = kw;
    if (line == k) {
        if (rest) rest->clear();
        return true;
    }
    if (line.rfind(k + " ", 0) == 0) {
        if (rest) *rest = Trim(line.substr(k.size() + 1));
        return true;
    }
    return false;
}

// A case name is one word: "case when ..." and "case w.UNIDADE when" read as SQL.
bool IsCaseStart(const std::string& l) {
    std::string rest;
    // "case demo" starts a case; a bare "case", or one followed by more than one word, does not.
    return Keyword(l, "case", &rest) && !rest.empty() && rest.find_first_of(" \t") == std::string::npos;
}

// "on A begin", "on B query": a step of a case over two sessions (an SQL line "ON ..." is no step).
bool IsStepLine(const std::string& l, char* session = nullptr, std::string* what = nullptr) {
    // A step line is the lower-case prefix "on ", the letter A or B, a space, then one of five
    // words after trimming; "on C begin" or "on A select" are not steps.
    if (l.size() < 6 || l.rfind("on ", 0) != 0 || (l[3] != 'A' && l[3] != 'B') || l[4] != ' ') return false;
    const std::string w = Trim(l.substr(5));
    for (const char* k : {"begin", "commit", "rollback", "exec", "query"})
        if (w == k) {
            if (session) *session = l[3];
            if (what) *what = w;
            return true;
        }
    return false;
}

// Whether a line ends the SQL body before it. `afterBlank`: a blank line stood before it (comment
// lines between do not count). `case NAME` ends a body only there, and `end` never does (it
// only closes a fixture), so SQL lines starting with CASE or END in any letter case stay SQL.
bool IsSectionLine(const std::string& l, bool afterBlank) {
    if (IsCaseStart(l)) return afterBlank;
    if (IsStepLine(l)) return true;
    // Only lower-case keywords count, alone or followed by a space, so an SQL line such as "EXEC
    // ..." or "rows_total" stays in the body.
    for (const char* kw : {"fixture", "use", "clock", "rolepassword", "setup", "bind", "exec", "rows", "out", "query", "columns",
                           "types", "format", "----", "error", "waited", "teardown", "lockwait", "serveronly"})
        if (Keyword(l, kw)) return true;
    return false;
}

// Statements of a setup block: each ends at a line ending with ';' (a BEGIN block at "END;").
std::vector<std::string> SplitStatements(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::string cur;
    bool block = false;
    for (const auto& raw : lines) {
        std::string l = Trim(raw);
        if (l.empty()) continue;
        // A statement whose first line starts with BEGIN or begin is a block, closed only by a
        // line ending in END; or end;, so the semicolons inside it do not split it.
        if (cur.empty() && (l.rfind("BEGIN", 0) == 0 || l.rfind("begin", 0) == 0)) block = true;
        // Lines are kept untrimmed with a newline each so the SQL keeps its layout; blank lines
        // are dropped.
        cur += raw + "\n";
        bool ends = block ? (l.size() >= 4 && (l.substr(l.size() - 4) == "END;" || l.substr(l.size() - 4) == "end;"))
                          : l.back() == ';';
        if (ends) {
            out.push_back(cur);
            cur.clear();
            block = false;
        }
    }
    // A final statement with no closing ';' is still returned.
    if (!Trim(cur).empty()) out.push_back(cur);
    return out;
}

// Turns a bind type word and value text into a Variant; an unknown type throws std::runtime_error,
// and std::stol or std::stod throw on text that is not a number.
rtl::Variant ParseBind(const std::string& type, const std::string& value) {
    if (type == "null") return rtl::Variant::Null();
    if (type == "int") return rtl::Variant(static_cast<int32_t>(std::stol(value)));
    if (type == "float") return rtl::Variant(std::stod(value));
    if (type == "str") return rtl::Variant(value);
    if (type == "date") {
        int d = 0, m = 0, y = 0, hh = 0, mi = 0, ss = 0;
        // Fields are read day first, then optional hours, minutes and seconds; fields not present
        // stay 0, so a date alone is midnight.
        std::sscanf(value.c_str(), "%d/%d/%d %d:%d:%d", &d, &m, &y, &hh, &mi, &ss);
        // The time becomes a fraction of a day: 6:00:00 is 21600 s / 86400 = 0.25.
        return rtl::Variant::FromDate(rtl::ComposeDateTime(rtl::EncodeDate(y, m, d), (hh * 3600.0 + mi * 60 + ss) / 86400.0));
    }
    throw std::runtime_error("unknown bind type " + type);
}

// Renders a value the way case files write it: NULL for null or empty, dates as DD/MM/YYYY with
// the time added only when it is not midnight, floats with up to 10 significant digits, integers
// exactly, blobs as their byte count.
std::string RenderVariant(const rtl::Variant& v, db::FieldType t) {
    if (v.IsNullOrEmpty()) return "NULL";
    char buf[64];
    switch (t) {
        case db::FieldType::Date: {
            double d = v.ToDouble();
            rtl::DateParts p = rtl::DecodeDate(d);
            // Half a millisecond is added (subtracted for negative days) before splitting the
            // time, so a value just below a whole second rounds up instead of showing one second
            // less.
            rtl::TimeParts tp = rtl::DecodeTime(d + (d >= 0 ? 0.5 : -0.5) / 86400000.0);
            if (tp.hour || tp.minute || tp.second)
                std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year, tp.hour, tp.minute, tp.second);
            else
                std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
            return buf;
        }
        case db::FieldType::Float:
        case db::FieldType::Currency:
            // %.10g drops trailing zeros: 1.5 prints "1.5" and 2.0 prints "2".
            std::snprintf(buf, sizeof buf, "%.10g", v.ToDouble());
            return buf;
        case db::FieldType::Integer:
        case db::FieldType::LargeInt: return std::to_string(v.ToInt64());
        case db::FieldType::Blob: return "blob:" + std::to_string(v.RawString().size());
        default: return v.ToString();
    }
}

}  // namespace

std::string RenderField(const db::Field& f) { return RenderVariant(f.AsVariant(), f.DataType()); }

// Parses case-file text line by line. i is the shared cursor: section readers move it past the
// lines they take, and the outer loop resumes after them. c points at the case being filled and is
// reset from back() after every emplace_back, since growing the vector can move earlier cases;
// lines that belong to no case throw with their line number.
SqlCaseFile ParseSqlCases(const std::string& text) {
    SqlCaseFile file;
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) lines.push_back(l);
    }
    SqlCase* c = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string l = Trim(lines[i]);
        std::string rest;
        if (l.empty() || l[0] == '#') continue;
        // Reads the lines after a keyword until a section line, or, with untilBlank, also until a
        // blank line. '#' lines are skipped without ending the body and leave afterBlank as it
        // was, so a "case NAME" after a blank line and then comments still starts a new case.
        auto body = [&](bool untilBlank) {
            std::vector<std::string> b;
            bool afterBlank = false;
            while (i + 1 < lines.size()) {
                std::string n = Trim(lines[i + 1]);
                if (untilBlank && n.empty()) break;
                if (!n.empty() && n[0] == '#') { ++i; continue; }
                if (IsSectionLine(n, afterBlank)) break;
                afterBlank = n.empty();
                b.push_back(lines[++i]);
            }
            return b;
        };
        if (Keyword(l, "fixture", &rest)) {
            // "end" closes the fixture where a statement has just ended (or none has begun); an
            // "end" inside an unfinished statement is the statement's own.
            std::vector<std::string> b;
            bool boundary = true;
            while (i + 1 < lines.size()) {
                std::string n = Trim(lines[i + 1]);
                if (n == "end" && boundary) break;
                // Blank and '#' lines leave boundary as it was, so an "end" after a finished
                // statement and a blank line still closes the fixture.
                if (!n.empty() && n[0] != '#') boundary = n.back() == ';';
                b.push_back(lines[++i]);
            }
            // The loop stops early only at a closing "end"; reaching the last line means none was
            // found.
            if (i + 1 >= lines.size()) throw std::runtime_error("line " + std::to_string(i + 1) + ": fixture " + rest + " without end");
            // Steps over the "end" line itself.
            ++i;
            file.fixtures[rest] = SplitStatements(b);
            // A fixture ends the case before it, so the lines that follow need a new case line.
            c = nullptr;
        } else if (IsCaseStart(l) && Keyword(l, "case", &rest)) {
            file.cases.emplace_back();
            c = &file.cases.back();
            c->name = rest;
            c->line = static_cast<int>(i + 1);
        } else if (!c) {
            throw std::runtime_error("line " + std::to_string(i + 1) + ": outside a case: " + l);
        } else if (char session = 0; IsStepLine(l, &session, &rest)) {
            SessionStep& st = c->steps.emplace_back();
            st.session = session;
            st.line = static_cast<int>(i + 1);
            using K = SessionStep::Kind;
            // Any word past the first four is Query; IsStepLine admits only the five.
            st.kind = rest == "begin" ? K::Begin : rest == "commit" ? K::Commit : rest == "rollback" ? K::Rollback
                    : rest == "exec" ? K::Exec : K::Query;
            // Only exec and query steps take an SQL body; begin, commit and rollback go straight
            // to the next line.
            if (st.kind == K::Exec || st.kind == K::Query)
                for (auto& b : body(false)) st.sql += b + "\n";
        } else if (!c->steps.empty() && l == "----") {
            // A "----" (and likewise "error") right after a step belongs to that last step; before
            // any step they fall to the single-session branches further down.
            c->steps.back().expectRows = true;
            // Expected rows end at a blank line, and each one is trimmed.
            for (auto& b : body(true)) c->steps.back().expected.push_back(Trim(b));
        } else if (!c->steps.empty() && Keyword(l, "error", &rest)) {
            c->steps.back().errors.push_back(rest);
        } else if (Keyword(l, "waited", &rest)) {
            if (c->steps.empty()) throw std::runtime_error("line " + std::to_string(i + 1) + ": waited without a step before it");
            // std::stoi throws when no number follows.
            c->steps.back().waitedMs = std::stoi(rest);
        } else if (Keyword(l, "teardown")) {
            auto st = SplitStatements(body(false));
            // Several teardown sections, like several setup sections, append in order.
            c->teardown.insert(c->teardown.end(), st.begin(), st.end());
        } else if (Keyword(l, "lockwait", &rest)) {
            c->lockWaitMs = std::stoi(rest);
        } else if (Keyword(l, "serveronly", &rest)) {
            c->serverOnly = rest;
        } else if (Keyword(l, "use", &rest)) {
            c->fixtures.push_back(rest);
        } else if (Keyword(l, "clock", &rest)) {
            c->clock = rest;
        } else if (Keyword(l, "rolepassword", &rest)) {
            c->rolePassword = rest;
        } else if (Keyword(l, "setup")) {
            auto st = SplitStatements(body(false));
            c->setup.insert(c->setup.end(), st.begin(), st.end());
        } else if (Keyword(l, "bind", &rest)) {
            std::istringstream s(rest);
            std::string name, type, value;
            s >> name >> type;
            std::getline(s, value);
            // "bind NAME TYPE VALUE": name and type are single words, and the rest of the line,
            // trimmed, is the value, so a string value may hold spaces.
            c->binds.emplace_back(name, ParseBind(type, Trim(value)));
        } else if (Keyword(l, "exec")) {
            std::string sql;
            for (auto& b : body(false)) sql += b + "\n";
            c->exec.push_back(sql);
            // Each exec gets a rows slot; -1 means no count to check unless a following "rows"
            // line sets it.
            c->rows.push_back(-1);
        } else if (Keyword(l, "rows", &rest)) {
            if (c->exec.empty()) throw std::runtime_error("line " + std::to_string(i + 1) + ": rows without an exec before it");
            c->rows.back() = std::stol(rest);
        } else if (Keyword(l, "out", &rest)) {
            size_t sp = rest.find(' ');
            // "out NAME VALUE": with no value, "" is expected.
            c->outBinds[rest.substr(0, sp)] = sp == std::string::npos ? "" : Trim(rest.substr(sp + 1));
        } else if (Keyword(l, "query")) {
            // Several query sections join into one text.
            for (auto& b : body(false)) c->query += b + "\n";
        } else if (Keyword(l, "columns", &rest)) {
            c->columns = rest;
        } else if (Keyword(l, "types", &rest)) {
            c->types = rest;
        } else if (Keyword(l, "format", &rest)) {
            c->format = rest;
        } else if (l == "----") {
            c->expectRows = true;
            for (auto& b : body(true)) c->expected.push_back(Trim(b));
        } else if (Keyword(l, "error", &rest)) {
            c->error = rest;
        } else if (Keyword(l, "fallback", &rest)) {
            c->fallback = rest;
        } else {
            // Any other line throws, so a misspelt keyword is reported rather than ignored.
            throw std::runtime_error("line " + std::to_string(i + 1) + ": unknown line: " + l);
        }
    }
    return file;
}

SqlCaseFile LoadSqlCases(const std::string& path) {
    // Binary mode keeps '\r', which Trim drops later.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseSqlCases(ss.str());
}

namespace {

// Binds a case's parameters to the statement's own.
void BindAll(const SqlCase& c, db::Query& q) {
    // Binds only the names the statement has; names FindParam does not find are skipped, so a case
    // may bind names that only some of its statements use.
    for (const auto& [name, v] : c.binds)
        if (db::Param* p = q.FindParam(name)) p->SetAsVariant(v);
}

// One string per row with fields joined by " | "; with a format, non-null numeric fields go
// through rtl::FormatFloat instead of RenderField.
std::vector<std::string> Rows(db::Query& q, const std::string& format = "") {
    std::vector<std::string> got;
    auto render = [&format](const db::Field& f) {
        const bool number = f.DataType() == db::FieldType::Float || f.DataType() == db::FieldType::Currency ||
                            f.DataType() == db::FieldType::Integer || f.DataType() == db::FieldType::LargeInt;
        return format.empty() || !number || f.IsNull() ? RenderField(f) : rtl::FormatFloat(format, f.AsFloat());
    };
    for (q.First(); !q.Eof(); q.Next()) {
        std::string row;
        for (int i = 0; i < q.FieldCount(); ++i) row += (i ? " | " : "") + render(q.Fields(i));
        got.push_back(row);
    }
    return got;
}

std::string RowsDiffer(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    std::string diff = "rows differ\n  got:\n";
    for (auto& r : got) diff += "    " + r + "\n";
    diff += "  want:\n";
    for (auto& r : want) diff += "    " + r + "\n";
    return diff;
}

const char* StepWord(SessionStep::Kind k) {
    switch (k) {
        case SessionStep::Kind::Begin: return "begin";
        case SessionStep::Kind::Commit: return "commit";
        case SessionStep::Kind::Rollback: return "rollback";
        case SessionStep::Kind::Exec: return "exec";
        case SessionStep::Kind::Query: return "query";
    }
    return "?";
}

// One step on its session; "" when it went as the case says.
std::string RunStep(db::Connection& conn, const SqlCase& c, const SessionStep& st) {
    using Clock = std::chrono::steady_clock;
    // t0 is taken before the step, so waited covers any lock wait inside it.
    const auto t0 = Clock::now();
    std::vector<std::string> got;
    std::string failure;
    try {
        switch (st.kind) {
            case SessionStep::Kind::Begin: conn.StartTransaction(); break;
            case SessionStep::Kind::Commit: conn.Commit(); break;
            case SessionStep::Kind::Rollback: conn.Rollback(); break;
            case SessionStep::Kind::Exec:
            case SessionStep::Kind::Query: {
                std::string why;
                try {
                    // TreeFallback gives a reason when the typed tree does not read the statement
                    // whole; a reason the case did not name as its fallback fails the step before
                    // it runs.
                    why = conn.TreeFallback(st.sql);
                } catch (const std::exception&) {
                    // refused on translation: running it reports the error
                }
                if (!why.empty() && why != c.fallback) return "left to the token passes (" + why + ")";
                db::Query q(&conn);
                q.SQL().SetText(st.sql);
                BindAll(c, q);
                if (st.kind == SessionStep::Kind::Exec) {
                    q.ExecSQL();
                } else {
                    q.Open();
                    got = Rows(q);
                }
                break;
            }
        }
    } catch (const std::exception& e) {
        // Every exception from the step becomes failure text, judged below against what the step
        // expects.
        failure = e.what();
    }
    const long waited = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    // With no error expected, any failure fails the step, and rows are compared only when the step
    // had a "----" section.
    if (st.errors.empty()) {
        if (!failure.empty()) return "failed: " + failure;
        if (st.expectRows && got != st.expected) return RowsDiffer(got, st.expected);
        return "";
    }
    if (failure.empty()) return "expected an error, none raised";
    // Each expected part must appear in the message as a substring.
    for (const auto& part : st.errors)
        if (failure.find(part) == std::string::npos) return "the error lacks '" + part + "': " + failure;
    // "waited N" requires the failure to come only after at least N ms, that is, after a lock
    // wait.
    if (st.waitedMs >= 0 && waited < st.waitedMs)
        return "failed after " + std::to_string(waited) + " ms, before the lock wait of " + std::to_string(st.waitedMs) + " ms";
    // a stated wait shorter than the default must be the one the engine kept
    const int defaultWait = db::ConnectionSettings{}.busyTimeoutMs;
    // With lockwait set below the default busy timeout, a failure that took at least the default
    // shows the stated wait was not applied.
    if (st.waitedMs >= 0 && c.lockWaitMs >= 0 && c.lockWaitMs < defaultWait && waited >= defaultWait)
        return "waited " + std::to_string(waited) + " ms, the default wait and not the stated " + std::to_string(c.lockWaitMs) + " ms";
    return "";
}

// Setup committed on A, the steps in order, then whatever is open rolled back and the teardown on A.
std::string RunSessions(db::Connection& a, db::Connection& b, const SqlCaseFile& file, const SqlCase& c) {
    std::string diff;
    try {
        for (const auto& f : c.fixtures) {
            auto it = file.fixtures.find(f);
            // A missing fixture returns at once, before any rollback or teardown.
            if (it == file.fixtures.end()) return "unknown fixture " + f;
            // Fixtures and setup run with Execute on A and no transaction is opened here, so B
            // sees them.
            for (const auto& s : it->second) a.Execute(s);
        }
        for (const auto& s : c.setup) a.Execute(s);
    } catch (const std::exception& e) {
        diff = std::string("setup failed: ") + e.what();
    }
    // Steps run only when setup succeeded; the first failing step stops the rest and the message
    // names its position, session, kind and line.
    if (diff.empty())
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const SessionStep& st = c.steps[i];
            const std::string d = RunStep(st.session == 'A' ? a : b, c, st);
            if (d.empty()) continue;
            diff = "step " + std::to_string(i + 1) + " (on " + st.session + " " + StepWord(st.kind) + ", line " +
                   std::to_string(st.line) + "): " + d;
            break;
        }
    // B is rolled back before A, and each rollback error is appended to the result instead of
    // thrown.
    for (db::Connection* s : {&b, &a}) {
        try {
            s->Rollback();
        } catch (const std::exception& e) {
            diff += std::string("\nrollback failed: ") + e.what();
        }
    }
    // Every teardown statement runs even if one before it fails; each failure is appended.
    for (const auto& s : c.teardown) {
        try {
            a.Execute(s);
        } catch (const std::exception& e) {
            diff += std::string("\nteardown failed: ") + e.what();
        }
    }
    return diff;
}

}  // namespace

// Opens what a case needs and runs it: a file database in a new temp directory for two-session
// cases, an in-memory one otherwise; prepare, when given, runs on each connection opened here.
std::string RunSqlCase(const SqlCaseFile& file, const SqlCase& c, const std::function<void(db::Connection&)>& prepare) {
    db::ConnectionSettings settings;
    settings.rolePassword = c.rolePassword;
    if (c.TwoSessions()) {
        // two sessions meet only in a database file; it goes with the case
        if (c.lockWaitMs >= 0) settings.busyTimeoutMs = c.lockWaitMs;
        // The directory is named by pid and the case's line number, so cases of one run do not
        // share a file.
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("relp_sessions_" + std::to_string(::getpid()) + "_" + std::to_string(c.line));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Declared before the connections, so they are closed before the directory is removed on
        // every return path; the error_code keeps the destructor from throwing.
        struct Remove {
            std::filesystem::path dir;
            ~Remove() {
                std::error_code ec;
                std::filesystem::remove_all(dir, ec);
            }
        } remove{dir};
        const std::string path = (dir / "sessoes.db").string();
        auto open = [&] {
            auto s = db::Connection::Open(path, settings);
            if (prepare) prepare(*s);
            return s;
        };
        auto a = open();
        // The opener ignores the lock wait it is passed, since settings already carry it.
        return RunSqlCaseOn(*a, file, c, [&](int) { return open(); });
    }
    auto conn = db::Connection::Open(":memory:", settings);
    if (prepare) prepare(*conn);
    return RunSqlCaseOn(*conn, file, c);
}

// Two-session cases open B through openOther, or from shared's path and settings, pin both clocks
// and run RunSessions, which commits setup, so shared must not be inside a transaction.
// Single-session cases run inside one transaction that the Restore guard rolls back, unless the
// caller already had one open.
std::string RunSqlCaseOn(db::Connection& shared, const SqlCaseFile& file, const SqlCase& c, const SessionOpener& openOther) {
    if (c.TwoSessions()) {
        if (shared.InTransaction()) return "a case over two sessions commits its setup: run it outside a transaction";
        std::unique_ptr<db::Connection> other;
        try {
            if (openOther) {
                other = openOther(c.lockWaitMs);
            } else {
                db::ConnectionSettings settings = shared.Settings();
                if (c.lockWaitMs >= 0) settings.busyTimeoutMs = c.lockWaitMs;
                other = db::Connection::Open(shared.Path(), settings);
            }
        } catch (const std::exception& e) {
            return std::string("the second session did not open: ") + e.what();
        }
        if (!c.clock.empty()) {
            // The clock uses the bind date syntax; only shared's clock is reset afterwards, since
            // other is destroyed on return.
            rtl::TDateTime t = ParseBind("date", c.clock).ToDouble();
            shared.SetClock([t] { return t; });
            other->SetClock([t] { return t; });
        }
        std::string diff = RunSessions(shared, *other, file, c);
        shared.SetClock({});
        return diff;
    }
    db::Connection* conn = &shared;
    if (!c.clock.empty()) {
        rtl::TDateTime t = ParseBind("date", c.clock).ToDouble();
        conn->SetClock([t] { return t; });
    }
    std::string savedRole = conn->Settings().rolePassword;
    // The case's role password replaces the connection's for this case only; Restore puts the
    // saved one back.
    if (!c.rolePassword.empty()) conn->Settings().rolePassword = c.rolePassword;
    // When the caller already has a transaction open, the case runs inside it and rolling back is
    // left to the caller.
    bool ownTransaction = !conn->InTransaction();
    if (ownTransaction) conn->StartTransaction();
    // Whatever the case wrote is undone, so cases can share one seeded connection.
    struct Restore {
        db::Connection* conn;
        bool own;
        std::string role;
        // Runs on every exit, including the unknown-fixture return and exceptions; rollback errors
        // are swallowed so the clock and role are still reset.
        ~Restore() {
            try {
                if (own) conn->Rollback();
            } catch (...) {
            }
            conn->SetClock({});
            conn->Settings().rolePassword = role;
        }
    } restore{conn, ownTransaction, savedRole};
    // stage names what was running when an exception came, for the message and for the
    // expected-error check below.
    std::string stage = "setup";
    std::string diff;
    // A statement the typed tree does not read whole is named, unless the case names its reason.
    auto throughTree = [&](const std::string& sql) {
        // A reason is added to diff but the statement still runs, so one report can list several.
        std::string why;
        try {
            why = conn->TreeFallback(sql);
        } catch (const std::exception&) {
            return;  // refused on translation: running it reports the error
        }
        if (!why.empty() && why != c.fallback)
            diff += "left to the token passes (" + why + "): " + sql + "\n";
    };
    try {
        for (const auto& f : c.fixtures) {
            auto it = file.fixtures.find(f);
            if (it == file.fixtures.end()) return "unknown fixture " + f;
            for (const auto& s : it->second) { throughTree(s); conn->Execute(s); }
        }
        for (const auto& s : c.setup) { throughTree(s); conn->Execute(s); }
        auto bindAll = [&](db::Query& q) { BindAll(c, q); };
        std::map<std::string, std::string> outs;
        for (size_t i = 0; i < c.exec.size(); ++i) {
            const auto& e = c.exec[i];
            stage = "exec";
            throughTree(e);
            db::Query q(conn);
            q.SQL().SetText(e);
            bindAll(q);
            q.ExecSQL();
            // A rows value of -1 is not checked.
            if (c.rows[i] >= 0 && q.RowsAffected() != c.rows[i])
                diff += "rows affected by exec " + std::to_string(i + 1) + ": got " + std::to_string(q.RowsAffected()) +
                        ", want " + std::to_string(c.rows[i]) + "\n";
            // Out values are rendered with a type taken from the Variant (date, string, double,
            // else integer) so they read like query output; a later exec with the same parameter
            // overwrites an earlier one.
            for (const auto& [name, want] : c.outBinds)
                if (db::Param* p = q.FindParam(name))
                    outs[name] = p->IsNull() ? "NULL" : RenderVariant(p->Value(), p->Value().Type() == rtl::varDate ? db::FieldType::Date
                                                                         : p->Value().IsString() ? db::FieldType::String
                                                                         : p->Value().Type() == rtl::varDouble ? db::FieldType::Float
                                                                                                              : db::FieldType::Integer);
        }
        // An out name that no exec had is inserted by operator[] as "", so it matches only an
        // empty expected value.
        for (const auto& [name, want] : c.outBinds)
            if (outs[name] != want) diff += "out " + name + ": got '" + outs[name] + "', want '" + want + "'\n";
        if (!c.query.empty()) {
            stage = "query";
            throughTree(c.query);
            db::Query q(conn);
            q.SQL().SetText(c.query);
            bindAll(q);
            q.Open();
            const std::vector<std::string> got = Rows(q, c.format);
            if (c.expectRows && got != c.expected) diff += RowsDiffer(got, c.expected);
            // Types are FieldTypeName words joined by single spaces; columns below are field names
            // joined by " | ".
            if (!c.types.empty()) {
                std::string t;
                for (int i = 0; i < q.FieldCount(); ++i) t += (i ? " " : "") + std::string(db::FieldTypeName(q.Fields(i).DataType()));
                if (t != c.types) diff += "types: got '" + t + "', want '" + c.types + "'\n";
            }
            if (!c.columns.empty()) {
                std::string n;
                for (int i = 0; i < q.FieldCount(); ++i) n += (i ? " | " : "") + q.Fields(i).FieldName();
                if (n != c.columns) diff += "columns: got '" + n + "', want '" + c.columns + "'\n";
            }
        }
        // An expected error that nothing raised is itself a difference.
        if (!c.error.empty()) diff += "expected an error containing '" + c.error + "', none raised\n";
        return diff;
    } catch (const std::exception& e) {
        std::string msg = e.what();
        // An expected error counts only when raised after setup and containing c.error, and
        // differences found before it are still returned; a setup failure is always reported.
        if (!c.error.empty() && stage != "setup" && msg.find(c.error) != std::string::npos) return diff;
        return diff + stage + " failed: " + msg;
    }
}

}  // namespace dbtest
