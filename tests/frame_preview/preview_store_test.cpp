// TF_Preview over a report of many pages, its pages kept in the page store: the status, the page
// box and the pages are those of the report run in memory; a temporary folder too small for the
// pages stops the preview with the folder named, closes it and leaves nothing in the folder.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/controls/numedit.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"
#include "tests/support/child_signals.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The grouped sales listing of the report tests over `rows` rows: some 45 rows a group, a page
// footer with "Página n de N".
struct Listing {
    std::unique_ptr<db::Connection> conn = db::Connection::Open(":memory:");
    db::Query q{conn.get()};
    std::unique_ptr<report::Report> r;
    explicit Listing(int rows) {
        conn->Execute("CREATE TABLE vendas(cliente TEXT, produto TEXT, valor REAL, qtde INTEGER)");
        conn->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
                      ") INSERT INTO vendas SELECT 'CLIENTE ' || (i / 45), 'P' || i, i * 1.5, i FROM n");
        q.SQL().SetText("SELECT cliente, produto, valor, qtde FROM vendas ORDER BY cliente, qtde");
        r = report::Report::FromJson(ReadAll(fs::path(RELP_TEST_DATA) / ".." / "report" / "layouts" / "grupos.json"));
        r->BindQuery("pp", q);
    }
};

class PreviewStoreTest : public ::testing::Test {
protected:
    void SetUp() override { rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 9) + rtl::EncodeTime(14, 5, 0, 0); }); }
    void TearDown() override { rtl::SetLocalClock({}); }
};

TEST_F(PreviewStoreTest, PagesStatusAndPageBoxAreThoseOfTheReportInMemory) {
    Listing l(1200);
    l.r->Prepare();
    const std::string inMemory = l.r->PreparedPages().DumpAll();
    const int n = l.r->PreparedPageCount();
    ASSERT_GE(n, 80);
    const std::string of = " de " + std::to_string(n) + "\"\n";
    ui::ScriptedUser user("expect text L_Status \"Página 1" + of + "key Ctrl+End\nexpect text L_Status \"Página " +
                          std::to_string(n) + of + "type \"50\\n\"\nexpect text L_Status \"Página 50" + of +
                          "key PageDown\nkey PageDown\nkey PageDown\nkey PageDown\nkey PageDown\nkey PageDown\n"
                          "key Ctrl+Home\nexpect text L_Status \"Página 1" + of +
                          "expect text NumEdit1 1\nkey Escape\n");
    user.Attach();
    ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
    p->Execute(*l.r);
    EXPECT_TRUE(user.Finished());
    ui::App().SetUser(nullptr);
    ASSERT_TRUE(l.r->StoredPages());
    EXPECT_EQ(l.r->PreparedPageCount(), n);
    // Every page the preview kept, read back, is the page of the run in memory.
    EXPECT_EQ(l.r->PreparedPages().DumpAll(), inMemory);
}

// A private tmpfs needs a mount of our own: the preview runs in a child in a mount namespace
// (skipped where none is allowed).
TEST_F(PreviewStoreTest, AFullTemporaryFolderClosesThePreviewNamingTheFolder) {
    char tmpl[] = "/tmp/relp-preview-store-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path small = dir / "tmpfs";
    fs::create_directories(small);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        childsig::ResetAfterFork();
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
            ::_exit(77);
        ::setenv("TMPDIR", small.c_str(), 1);
        std::string msg = "no error";
        int left = -1;
        {
            Listing l(6000);  // some 1,000 pages: far more than 16 KB packed
            ui::ScriptedUser user("key Ctrl+End\nclose\n");
            user.Attach();
            ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
            try {
                p->Execute(*l.r);
            } catch (const rtl::Exception& e) {
                msg = e.what();
            }
            ui::App().SetUser(nullptr);
            p.reset();
            left = static_cast<int>(std::distance(fs::directory_iterator(small), fs::directory_iterator()));
            std::ofstream(dir / "estado") << (l.r->PreparedPageCount() == 0 && !l.r->StoredPages() ? "sem páginas" : "páginas");
        }
        std::ofstream(dir / "mensagem") << msg;
        ::_exit(left == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
    if (WEXITSTATUS(status) == 77) {
        fs::remove_all(dir);
        GTEST_SKIP() << "sem permissão para montar um tmpfs";
    }
    const std::string msg = ReadAll(dir / "mensagem");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a file was left in the folder; " << msg;
    EXPECT_EQ(msg, "Não foi possível gravar o arquivo temporário das páginas do relatório na pasta temporária \"" +
                       small.string() + "\": " + std::strerror(ENOSPC) +
                       ". Libere espaço nessa pasta ou indique em TMPDIR outra pasta com espaço livre.");
    EXPECT_EQ(ReadAll(dir / "estado"), "sem páginas");
    fs::remove_all(dir);
}

}  // namespace
