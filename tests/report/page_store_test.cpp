// The preview's page store: pages read back from it are the pages a run keeps in memory ("page n of
// N" included, with one pass or two), in any order and while other pages come and go; its file has
// no name, takes less room than the pages, and is gone with the store; a missing or vanished
// temporary folder; and the encoding of every kind of item, refusing bytes that are not a page.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/devices.h"
#include "platform/report/deflate.h"
#include "platform/report/page_codec.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "fixture.h"
#include "tests/support/stand_ins.h"

namespace {

namespace fs = std::filesystem;
using fixture::ReadFile;
using fixture::Tool;

// The open descriptors of this process on files in `folder` (named or not).
int FilesOpenIn(const fs::path& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (!ec && target.rfind(folder.string() + "/", 0) == 0) ++n;
    }
    return n;
}

std::string DumpOf(const report::Document& tables, const report::Page& p) {
    report::Document one = tables;
    one.pages = {p};
    return one.Dump(0);
}

class PageStoreTest : public fixture::GroupedRun {
protected:
    PageStoreTest()
        : GroupedRun("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                     "INSERT INTO vendas SELECT 'CLIENTE ' || (i / 45), 'P' || i, i * 1.5, i FROM n") {}
};

TEST_P(PageStoreTest, PagesReadBackAreThePagesKeptInMemory) {
    r->Prepare();
    const std::string kept = r->PreparedPages().DumpAll();
    std::vector<std::string> pages;
    for (int i = 0; i < r->PreparedPageCount(); ++i) pages.push_back(r->PreparedPages().Dump(i));
    const int count = r->PreparedPageCount();
    ASSERT_GE(count, 20);

    int hooks = 0;
    r->AfterPrint = [&](report::Report&) { ++hooks; };
    r->PrepareStored();
    EXPECT_EQ(hooks, 1);
    std::shared_ptr<report::PageStore> store = r->StoredPages();
    ASSERT_TRUE(store);
    ASSERT_EQ(store->Count(), count);
    EXPECT_EQ(r->PreparedPageCount(), count);
    // Out of order, far apart, and a page held while many others are read past the cache.
    std::shared_ptr<const report::Page> held = store->At(count - 1);
    for (int i : {0, count / 2, 1, count - 2, 7, count - 1, 0}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DumpOf(store->Tables(), *store->At(i)), pages[static_cast<size_t>(i)]);
        EXPECT_EQ(store->Width(i), 100);
        EXPECT_EQ(store->Height(i), 80);
    }
    for (int i = 0; i < count; ++i) store->At(i);
    EXPECT_EQ(DumpOf(store->Tables(), *held), pages.back());
    EXPECT_NE(pages.back().find("\"Página " + std::to_string(count) + " de " + std::to_string(count) + "\""), std::string::npos);
    // Read whole for a short report's callers, and page by page into a PDF.
    EXPECT_EQ(r->PreparedPages().DumpAll(), kept);
    fixture::TempDir dir;
    const std::string pdf = (dir.path / "paginas.pdf").string();
    report::WritePreparedPdf(*r, pdf);
    EXPECT_NE(Tool({"pdfinfo", pdf}).find("Pages:           " + std::to_string(count)), std::string::npos);
    const std::string text = Tool({"pdftotext", pdf, "-"});
    for (int p : {1, count / 2, count})
        EXPECT_NE(text.find("Página " + std::to_string(p) + " de " + std::to_string(count)), std::string::npos) << p;
}

TEST_P(PageStoreTest, TheFileHasNoNameIsSmallerThanThePagesAndGoesWithTheStore) {
    fixture::TempDir tmp;
    standin::ScopedEnv set("TMPDIR", tmp.path.string());
    r->Prepare();
    size_t inMemory = 0;
    for (const report::Page& p : r->PreparedPages().pages) inMemory += p.MemoryBytes();
    r->PrepareStored();
    EXPECT_EQ(tmp.Files(), 0u);  // nothing in the folder to leave behind
    EXPECT_EQ(FilesOpenIn(tmp.path), 1);
    std::shared_ptr<report::PageStore> store = r->StoredPages();
    EXPECT_GT(store->FileBytes(), 0u);
    EXPECT_LT(store->PageBytes(), inMemory);
    EXPECT_LT(store->FileBytes() * 3, store->PageBytes()) << store->FileBytes() << " of " << store->PageBytes();
    // A new run lets go of the last one's pages; the file closes with the last holder.
    r->Prepare();
    EXPECT_EQ(FilesOpenIn(tmp.path), 1);
    store.reset();
    EXPECT_EQ(FilesOpenIn(tmp.path), 0);
    EXPECT_EQ(tmp.Files(), 0u);
}

TEST_P(PageStoreTest, AMissingFolderStopsTheRunAndOneThatVanishesLaterLosesNoPage) {
    fixture::TempDir tmp;
    const fs::path gone = tmp.path / "sumiu";
    {
        standin::ScopedEnv set("TMPDIR", gone.string());
        int started = 0;
        r->BeforePrint = [&](report::Report&) { ++started; };
        try {
            r->PrepareStored();
            ADD_FAILURE() << "sem pasta temporária";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Não foi possível criar o arquivo temporário das páginas do relatório na pasta "
                                                  "temporária \"" + gone.string() + "\": ", 0),
                      0u)
                << e.what();
        }
        EXPECT_EQ(started, 0);
        EXPECT_EQ(r->PreparedPageCount(), 0);
        r->BeforePrint = nullptr;
    }
    fs::create_directories(gone);
    standin::ScopedEnv set("TMPDIR", gone.string());
    r->Prepare();
    const std::string kept = r->PreparedPages().DumpAll();
    r->PrepareStored();
    fs::remove_all(gone);
    // The open file outlives its folder: every page still reads, and the PDF is whole.
    std::shared_ptr<report::PageStore> store = r->StoredPages();
    EXPECT_EQ(DumpOf(store->Tables(), *store->At(store->Count() - 1)), r->PreparedPages().Dump(store->Count() - 1));
    EXPECT_EQ(r->PreparedPages().DumpAll(), kept);
    const std::string pdf = (tmp.path / "depois.pdf").string();
    report::WritePreparedPdf(*r, pdf);
    EXPECT_NE(Tool({"pdfinfo", pdf}).find("Pages:           " + std::to_string(store->Count())), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Passes, PageStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("TwoPass") : std::string("OnePass"); });

// Every kind of item with its fields set, the counts, and the bands: read back field for field.
TEST(PageCodecTest, EveryFieldComesBackAndBrokenBytesAreRefused) {
    report::Page p;
    p.width = 215.9;
    p.height = 279.4;
    p.text = "Olá mundoPágina 1 de 9";
    auto item = [&](report::ItemKind k, uint8_t flags, uint16_t font, float x, uint32_t a, uint32_t b) {
        report::Item it;
        it.kind = k;
        it.align = static_cast<report::Align>(p.items.size() % 4);
        it.flags = flags;
        it.font = font;
        it.x = x, it.y = -1.25f + static_cast<float>(p.items.size()), it.w = 1e-7f, it.h = 3e7f;
        it.a = a, it.b = b;
        it.color = 0xFFFFFFFFu - static_cast<uint32_t>(p.items.size());
        it.fill = 0x123456u;
        it.pen = 0.26f;
        p.items.push_back(it);
    };
    item(report::ItemKind::Text, 1, 3, 10.5f, 0, 4);
    item(report::ItemKind::Text, 0, 700, -3.0f, 4, 5);
    item(report::ItemKind::Line, 1, 0, 0, 0, 0);
    item(report::ItemKind::Rect, 7, 0, 1, 0, 0);
    item(report::ItemKind::Ellipse, 3, 0, 2, 0, 0);
    item(report::ItemKind::RoundRect, 2, 0, 3, 0, 0);
    item(report::ItemKind::Image, 1, 0, 4, 65537, 0);
    item(report::ItemKind::Text, 0, 1, 5, 9, 13);  // a count item, its text at the end
    item(report::ItemKind::Text, 0, 1, 6, 2, 3);   // a text before the one before it
    p.bands = {{0, 1.5f, 10}, {65535, 200, 0.25f}};
    const std::vector<report::CountItem> counts = {{7, true}, {1, false}};

    std::string bytes;
    report::EncodePage(bytes, p, counts);
    std::string packed, unpacked;
    report::Deflate(bytes, packed, false);
    report::Inflate(packed, bytes.size(), unpacked);
    ASSERT_EQ(unpacked, bytes);

    report::Page q;
    q.items.resize(50);  // buffers of an earlier page are reused, not added to
    std::vector<report::CountItem> qc(3);
    report::DecodePage(bytes, q, qc);
    EXPECT_EQ(q.width, p.width);
    EXPECT_EQ(q.height, p.height);
    EXPECT_EQ(q.text, p.text);
    ASSERT_EQ(q.items.size(), p.items.size());
    for (size_t i = 0; i < p.items.size(); ++i) {
        SCOPED_TRACE(i);
        const report::Item &a = p.items[i], &b = q.items[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.align, b.align);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.font, b.font);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.w, b.w);
        EXPECT_EQ(a.h, b.h);
        EXPECT_EQ(a.a, b.a);
        EXPECT_EQ(a.b, b.b);
        EXPECT_EQ(a.color, b.color);
        EXPECT_EQ(a.fill, b.fill);
        EXPECT_EQ(a.pen, b.pen);
    }
    ASSERT_EQ(q.bands.size(), 2u);
    EXPECT_EQ(q.bands[1].name, 65535);
    EXPECT_EQ(q.bands[1].top, 200);
    EXPECT_EQ(q.bands[1].height, 0.25f);
    ASSERT_EQ(qc.size(), 2u);
    EXPECT_EQ(qc[0].item, 7u);
    EXPECT_TRUE(qc[0].pageSetDesc);
    EXPECT_FALSE(qc[1].pageSetDesc);

    // Cut anywhere, or with a byte changed in its header, the bytes are not a page.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(report::DecodePage(std::string_view(bytes).substr(0, n), q, qc), rtl::Exception) << n;
    std::string longer = bytes + "x";
    EXPECT_THROW(report::DecodePage(longer, q, qc), rtl::Exception);
    std::string badKind = bytes;
    badKind[17] = 9;  // the first item's kind, after the two sizes and the item count
    EXPECT_THROW(report::DecodePage(badKind, q, qc), rtl::Exception);
    EXPECT_THROW(report::Inflate(packed.substr(0, packed.size() / 2), bytes.size(), unpacked), rtl::Exception);
    EXPECT_THROW(report::Inflate(packed, bytes.size() + 1, unpacked), rtl::Exception);
}

}  // namespace
