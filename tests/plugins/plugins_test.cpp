// The plug-in libraries as the host sees them: their exact export lists, load → DBSync → LibExit →
// unload → load again with both side by side on one connection, and runs of the real host.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/classes.h"
#include "tests/support/child_signals.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs a program without a shell, its output captured in files of the test's folder.
// `env`: variables added to (or replacing) this process's own for the child.
Outcome Spawn(const std::vector<std::string>& args, const fs::path& dir, const std::vector<std::string>& env = {}) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> vars = env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e, name = v.substr(0, v.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : env) replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced) vars.push_back(v);
    }
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const childsig::SpawnAttr attr;
    pid_t pid = 0;
    Outcome r;
    if (posix_spawnp(&pid, argv[0], &fa, attr.get(), argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    auto slurp = [](const fs::path& p) { std::ifstream f(p); std::stringstream s; s << f.rdbuf(); return s.str(); };
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

fs::path TestDir() {
    fs::path d = fs::temp_directory_path() /
                 ("plugins_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(d);
    return d;
}

TEST(Exports, ExactDynamicSymbols) {
    struct Case { const char* lib; std::set<std::string> symbols; } cases[] = {
        {RELVENDAS_SO, {"DBSync", "LibExit", "Ex_F_RDemonstrativoResultadoVendaFaturamento",
                        "Ex_F_RDemonstrativoResultadoVendaNovo", "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor"}},
        {RELCONTABIL_SO, {"DBSync", "LibExit", "Ex_F_RDemonstrativoResultadoExercicio"}},
    };
    fs::path dir = TestDir();
    for (const Case& c : cases) {
        Outcome r = Spawn({"nm", "-D", "--defined-only", c.lib}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        std::set<std::string> got;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string x; words >> x;) w.push_back(x);
            if (w.size() >= 3) got.insert(w[2].substr(0, w[2].find('@')));
        }
        // The version script's own node name is the only non-function entry the linker may add.
        got.erase("VERS_1.0");
        EXPECT_EQ(got, c.symbols) << c.lib << "\n" << r.out;
    }
    fs::remove_all(dir);
}

// Static initialisation of every module comes first, then the library's one initialiser: its
// constructor is the last entry of .init_array, and its clean-up the last of .fini_array (which
// runs first at unload).
TEST(Exports, InitialiserRunsLast) {
    fs::path dir = TestDir();
    for (const char* lib : {RELVENDAS_SO, RELCONTABIL_SO}) {
        std::map<std::string, std::pair<uint64_t, uint64_t>> sections;  // name -> address, size
        std::istringstream sh(Spawn({"readelf", "-SW", lib}, dir).out);
        for (std::string line; std::getline(sh, line);) {
            for (const char* name : {".init_array", ".fini_array"}) {
                size_t at = line.find(std::string(name) + " ");
                if (at == std::string::npos) continue;
                std::istringstream w(line.substr(at));
                std::string n, type, addr, off, size;
                w >> n >> type >> addr >> off >> size;
                sections[name] = {std::stoull(addr, nullptr, 16), std::stoull(size, nullptr, 16)};
            }
        }
        ASSERT_EQ(sections.size(), 2u) << lib;
        // Only the last slot of each array matters; the library has hundreds of thousands of
        // relocations, so the others are skipped on their offset alone.
        auto lastSlot = [&](const char* section) {
            auto [addr, size] = sections[section];
            return addr + size - 8;
        };
        std::map<uint64_t, uint64_t> slots;  // slot address -> function address
        for (const char* section : {".init_array", ".fini_array"}) slots[lastSlot(section)] = 0;
        std::istringstream rel(Spawn({"readelf", "-rW", lib}, dir).out);
        for (std::string line; std::getline(rel, line);) {
            uint64_t at = 0;
            if (std::from_chars(line.data(), line.data() + line.size(), at, 16).ec != std::errc() || !slots.count(at))
                continue;
            std::istringstream w(line);
            std::string off, info, type, addend;
            if (!(w >> off >> info >> type >> addend) || type != "R_X86_64_RELATIVE") continue;
            slots[at] = std::stoull(addend, nullptr, 16);
        }
        std::map<std::string, uint64_t> fns;
        std::istringstream syms(Spawn({"nm", "-C", lib}, dir).out);
        for (std::string line; std::getline(syms, line);) {
            for (const char* name : {"(anonymous namespace)::Carrega()", "(anonymous namespace)::Descarrega()"})
                if (line.size() > 19 && line.substr(19) == name) fns[name] = std::stoull(line.substr(0, 16), nullptr, 16);
        }
        ASSERT_EQ(fns.size(), 2u) << lib;
        EXPECT_EQ(slots[lastSlot(".init_array")], fns["(anonymous namespace)::Carrega()"]) << lib;
        EXPECT_EQ(slots[lastSlot(".fini_array")], fns["(anonymous namespace)::Descarrega()"]) << lib;
    }
    fs::remove_all(dir);
}

// A host in the test program: one connection with the ERP's objects, session rows written per
// library as the host does before each DBSync.
class Host : public ::testing::Test {
protected:
    using DBSyncFn = void (*)(void*, void*, void*);
    using LibExitFn = int (*)();
    using EntryFn = void (*)(void*, uint8_t);

    void SetUp() override {
        conn = db::Connection::Open(":memory:");
        erpdb::Install(*conn);
    }
    void Rows(const std::vector<std::pair<std::string, std::string>>& rows) {
        int order = 0;
        for (const auto& [name, value] : rows) {
            db::Query q(conn.get());
            q.SQL().Add("insert into dravo.dravo_session (name, c_value, n_value) values (:n, :c, :o)");
            q.ParamByName("n").SetAsString("*BDE*" + name);
            q.ParamByName("c").SetAsString(value);
            q.ParamByName("o").SetAsInteger(++order);
            q.ExecSQL();
        }
    }
    int SessionRows() {
        db::Query q(conn.get());
        q.SQL().Add("select count(*) from dravo.dravo_session");
        q.Open();
        return q.Fields(0).AsInteger();
    }
    template <class F>
    F Sym(void* lib, const char* name) {
        void* p = dlsym(lib, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<F>(p);
    }
    // The error text an entry point gives back, or "" when it returned normally.
    static std::string Failure(EntryFn fn, uint8_t modal) {
        try {
            fn(nullptr, modal);
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    std::unique_ptr<db::Connection> conn;
};

TEST_F(Host, BothLibrariesSideBySideLoadExitUnloadReload) {
    struct Lib { const char* path; std::vector<const char*> entries; } libs[] = {
        {RELVENDAS_SO, {"Ex_F_RDemonstrativoResultadoVendaFaturamento", "Ex_F_RDemonstrativoResultadoVendaNovo",
                        "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor"}},
        {RELCONTABIL_SO, {"Ex_F_RDemonstrativoResultadoExercicio"}},
    };
    for (int round = 0; round < 2; ++round) {
        std::vector<void*> handles;
        for (const Lib& l : libs) {
            void* h = dlopen(l.path, RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(h, nullptr) << dlerror();
            handles.push_back(h);
            // Before DBSync an entry point fails with a clear error.
            for (const char* e : l.entries)
                EXPECT_NE(Failure(Sym<EntryFn>(h, e), 1).find("DBSync"), std::string::npos) << e;
        }
        for (size_t i = 0; i < handles.size(); ++i) {
            Rows({{"SERVER NAME", "ERP"}, {"PASSWORD", "x"}, {"LANGUAGE", "2"}});
            Sym<DBSyncFn>(handles[i], "DBSync")(nullptr, conn.get(), nullptr);
            EXPECT_EQ(SessionRows(), 0) << libs[i].path;
            for (const char* e : libs[i].entries) {
                // The three sales statements' and the income statement's forms exist; tests/sales,
                // tests/sales_new, tests/sales_customer and tests/income run them on a real database.
                if (std::string(e) == "Ex_F_RDemonstrativoResultadoVendaFaturamento" ||
                    std::string(e) == "Ex_F_RDemonstrativoResultadoVendaNovo" ||
                    std::string(e) == "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor" ||
                    std::string(e) == "Ex_F_RDemonstrativoResultadoExercicio")
                    continue;
                const std::string msg = Failure(Sym<EntryFn>(handles[i], e), 1);
                EXPECT_NE(msg.find("ainda não está disponível"), std::string::npos) << e << ": " << msg;
                EXPECT_EQ(msg.find("DBSync"), std::string::npos) << e;
            }
        }
        for (void* h : handles) EXPECT_EQ(Sym<LibExitFn>(h, "LibExit")(), 0);
        for (void* h : handles) EXPECT_EQ(dlclose(h), 0);
        // The host's connection outlives both libraries.
        EXPECT_NO_THROW(conn->Execute("SELECT 1 FROM DUAL"));
    }
}

#if __has_include("boleto/registro.h")
// relvendas registers the bank-slip classes at load, in the process's one class registry, and takes
// them out again at unload (their code leaves with the library); relcontabil registers none.
TEST_F(Host, BankSlipClassesLiveWhileRelvendasIsLoaded) {
    for (int round = 0; round < 2; ++round) {
        void* contabil = dlopen(RELCONTABIL_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(contabil, nullptr) << dlerror();
        EXPECT_EQ(rtl::FindClass("TgbBanco341"), nullptr);
        void* vendas = dlopen(RELVENDAS_SO, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(vendas, nullptr) << dlerror();
        for (const char* name : {"TgbBanco001", "TgbBanco104", "TgbBanco341"}) EXPECT_NE(rtl::FindClass(name), nullptr) << name;
        EXPECT_EQ(Sym<LibExitFn>(vendas, "LibExit")(), 0);
        EXPECT_EQ(dlclose(vendas), 0);
        EXPECT_EQ(rtl::FindClass("TgbBanco341"), nullptr);
        EXPECT_EQ(Sym<LibExitFn>(contabil, "LibExit")(), 0);
        EXPECT_EQ(dlclose(contabil), 0);
    }
}
#endif

TEST_F(Host, ProbeSeesTheShellsStateAndAModelessFormSurvivesLibExit) {
    void* h = dlopen(RELPROBE_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    void* other = dlopen(RELCONTABIL_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(other, nullptr) << dlerror();
    Rows({{"LANGUAGE", "2"}, {"DEFAULT COMPANY", "3"}});
    Sym<DBSyncFn>(h, "DBSync")(nullptr, conn.get(), nullptr);
    Sym<DBSyncFn>(other, "DBSync")(nullptr, conn.get(), nullptr);
    // A modeless form stays open past LibExit and is freed at unload, after the data module.
    EXPECT_EQ(Failure(Sym<EntryFn>(h, "Ex_ProbeForm"), 0), "");
    EXPECT_EQ(Sym<LibExitFn>(h, "LibExit")(), 0);
    EXPECT_EQ(Sym<LibExitFn>(other, "LibExit")(), 0);
    EXPECT_EQ(dlclose(h), 0);
    EXPECT_EQ(dlclose(other), 0);
}

#ifdef ERPHOST_EXE
// The real host against each library and the probe.
TEST(RealHost, RunsEachLibrary) {
    fs::path dir = TestDir();
    const std::string dbfile = (dir / "demo.db").string();
    struct Case { const char* lib; const char* entry; bool ok; const char* words; } cases[] = {
        {RELVENDAS_SO, nullptr, true, ""},
        {RELCONTABIL_SO, nullptr, true, ""},
        {RELVENDAS_SO, "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor", true, ""},
        {RELVENDAS_SO, "Ex_F_RDemonstrativoResultadoVendaNovo", true, ""},
        // With no scripted user the modal form closes at once and the call returns.
        {RELCONTABIL_SO, "Ex_F_RDemonstrativoResultadoExercicio", true, ""},
    };
    for (const Case& c : cases) {
        // No --db: the host makes the demo database in --out on first use.
        // No person at a display in a test: --headless, the forms meet no user.
        std::vector<std::string> args = {ERPHOST_EXE, "--lib", c.lib, "--out", dir.string(), "--headless"};
        if (c.entry) { args.push_back("--entry"); args.push_back(c.entry); args.push_back("--modal"); }
        // A form measures its layouts' texts as it loads them; the font libraries keep caches the
        // leak checker can no longer name once the plug-in is unloaded (as in the host tests).
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string noLeaks = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0";
        Outcome r = Spawn(args, dir, c.entry ? std::vector<std::string>{noLeaks} : std::vector<std::string>{});
        EXPECT_EQ(r.status == 0, c.ok) << c.lib << "\n" << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    }
    fs::remove_all(dir);
}

TEST(RealHost, ProbeReadsTheSessionRowsAndTheLanguage) {
    fs::path dir = TestDir();
    const std::string dbfile = (dir / "demo.db").string();
    struct Case { const char* entry; const char* lang; std::vector<std::string> lines; } cases[] = {
        {"Ex_Probe", "2", {"probe language=2", "probe session_rows=0"}},
        {"Ex_Probe", "3", {"probe language=3"}},
        {"Ex_ProbeResync", "2", {"probe language=1", "probe params=\n", "probe session_rows=0"}},
    };
    for (const Case& c : cases) {
        Outcome r = Spawn({ERPHOST_EXE, "--lib", RELPROBE_SO, "--entry", c.entry, "--modal",
                       "--lang", c.lang, "--out", dir.string(), "--headless"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << c.entry << "\n" << r.out;
        // The password row arrived as a name only; its value never reaches an output.
        EXPECT_EQ(r.err.find("PASSWORD="), std::string::npos);
    }
    fs::remove_all(dir);
}
TEST(RealHost, ModelessFormOutlivesLibExitAndIsFreedAtUnload) {
    fs::path dir = TestDir();
    Outcome r = Spawn({ERPHOST_EXE, "--lib", RELPROBE_SO, "--entry", "Ex_ProbeForm",
                       "--modeless", "--out", dir.string(), "--headless"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t exit = r.err.find("LibExit"), freed = r.err.find("probe modeless form freed");
    ASSERT_NE(exit, std::string::npos) << r.err;
    ASSERT_NE(freed, std::string::npos) << r.err;
    EXPECT_LT(exit, freed) << r.err;
    fs::remove_all(dir);
}
#endif

}  // namespace

// A process that loads a plug-in and ends without unloading it (no LibExit, no dlclose) exits
// cleanly: the library's unload runs before its static objects are destroyed.
TEST(Exit, LoadedLibraryLeftLoadedAtExitEndsCleanly) {
    for (const char* lib : {RELVENDAS_SO, RELCONTABIL_SO}) {
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            childsig::ResetAfterFork();
            if (!dlopen(lib, RTLD_NOW | RTLD_LOCAL)) _exit(3);
            std::exit(0);  // the exit handlers and the libraries' finalisers run
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << lib << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << lib;
    }
}

// The drawing libraries a plug-in brings stay mapped after it is unloaded (a font thread of theirs
// may still be running then), while the plug-in itself goes. Checked in a fresh run of this program
// with only this test, since the other tests' plug-ins have pinned them in this process already.
TEST(Exit, DrawingLibrariesStayMappedAfterTheUnload) {
    const char* drawing[] = {"libpangoft2-1.0.so.0", "libfontconfig.so.1", "libcairo.so.2"};
    if (std::getenv("RELP_FRESH_PROCESS") == nullptr) {
        fs::path dir = TestDir();
        ::setenv("RELP_FRESH_PROCESS", "1", 1);
        Outcome r = Spawn({"/proc/self/exe", "--gtest_filter=Exit.DrawingLibrariesStayMappedAfterTheUnload"}, dir);
        ::unsetenv("RELP_FRESH_PROCESS");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
        fs::remove_all(dir);
        return;
    }
    for (const char* lib : drawing) ASSERT_EQ(dlopen(lib, RTLD_NOW | RTLD_NOLOAD), nullptr) << lib << " loaded before";
    for (const char* plugin : {RELVENDAS_SO, RELCONTABIL_SO}) {
        void* h = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(h, nullptr) << dlerror();
        EXPECT_EQ(dlclose(h), 0);
        EXPECT_EQ(dlopen(plugin, RTLD_NOW | RTLD_NOLOAD), nullptr) << plugin << " was not unloaded";
        for (const char* lib : drawing) EXPECT_NE(dlopen(lib, RTLD_NOW | RTLD_NOLOAD), nullptr) << lib << " left with " << plugin;
    }
}
