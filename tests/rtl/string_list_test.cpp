// TStringList: sorting and duplicates, case rules, name=value items, objects per item (owned and
// referred to), and line files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/string_list.h"

using namespace rtl;

namespace {

// Counts live instances so a test can see when the list frees what it owns.
struct Entry : TObject {
    static inline int alive = 0;
    explicit Entry(int v) : value(v) { ++alive; }
    ~Entry() override { --alive; }
    int value;
};

std::string Joined(const TStringList& l) {
    std::string s;
    for (int i = 0; i < l.Count(); ++i) s += (i ? "," : "") + l[i];
    return s;
}

}  // namespace

TEST(StringList, UnsortedKeepsOrderAndDuplicates) {
    TStringList l;
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.Add("a"), 1);
    EXPECT_EQ(l.Add("b"), 2);  // duplicates are only checked on a sorted list
    l.Insert(0, "z");
    EXPECT_EQ(Joined(l), "z,b,a,b");
    EXPECT_EQ(l.IndexOf("B"), 1);  // case-insensitive by default
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf("B"), -1);
    l.Delete(1);
    l.Exchange(0, 2);
    EXPECT_EQ(Joined(l), "b,a,z");
    EXPECT_THROW(l.Delete(3), EStringListError);
    EXPECT_THROW(l.Insert(5, "x"), EStringListError);
}

TEST(StringList, SortedWithEachDuplicatesRule) {
    struct Row {
        TDuplicates rule;
        std::string after;
        bool raises;
    } rows[] = {
        {dupIgnore, "Alfa,beta,gama", false},
        {dupAccept, "Alfa,beta,BETA,gama", false},
        {dupError, "Alfa,beta,gama", true},
    };
    for (const Row& r : rows) {
        TStringList l;
        l.Duplicates = r.rule;
        l.Add("gama");
        l.Add("beta");
        l.SetSorted(true);
        l.Add("Alfa");
        if (r.raises) EXPECT_THROW(l.Add("BETA"), EStringListError);
        else l.Add("BETA");
        EXPECT_EQ(Joined(l), r.after) << r.rule;
        int at = -1;
        EXPECT_TRUE(l.Find("GAMA", at));
        EXPECT_EQ(at, l.Count() - 1);
        EXPECT_FALSE(l.Find("delta", at));
        EXPECT_EQ(at, 2 + (r.rule == dupAccept));  // where it would go
        EXPECT_THROW(l.Insert(0, "x"), EStringListError);
        EXPECT_THROW(l.Put(0, "x"), EStringListError);
    }
    // Case-sensitive sorting tells the two apart.
    TStringList cs;
    cs.SetCaseSensitive(true);
    cs.SetSorted(true);
    cs.Add("b");
    cs.Add("B");
    EXPECT_EQ(Joined(cs), "B,b");
}

TEST(StringList, NamesAndValues) {
    TStringList l;
    l.SetText("SERVER NAME=demo\r\nUSER NAME=DRAVO\nLANGUAGE=2\rsem separador\nVAZIO=");
    ASSERT_EQ(l.Count(), 5);
    EXPECT_EQ(l.Values("language"), "2");
    EXPECT_EQ(l.Values("VAZIO"), "");
    EXPECT_EQ(l.Values("ausente"), "");
    EXPECT_EQ(l.Names(0), "SERVER NAME");
    EXPECT_EQ(l.ValueFromIndex(1), "DRAVO");
    EXPECT_EQ(l.Names(3), "");
    EXPECT_EQ(l.IndexOfName("user name"), 1);
    l.SetValue("LANGUAGE", "3");
    l.SetValue("DEFAULT COMPANY", "1,5");
    l.SetValue("USER NAME", "");  // an empty value removes the item
    EXPECT_EQ(l.Text(), "SERVER NAME=demo\nLANGUAGE=3\nsem separador\nVAZIO=\nDEFAULT COMPANY=1,5\n");
    l.LineBreak = "\r\n";
    EXPECT_EQ(l.Text().substr(0, 18), "SERVER NAME=demo\r\n");
    TStringList empty;
    EXPECT_EQ(empty.Text(), "");
}

TEST(StringList, OwnedObjectsAreFreedWithTheirItems) {
    Entry::alive = 0;
    Entry outside(99);  // referred to, never freed by the list
    {
        TStringList l;
        l.AddObject("", std::make_unique<Entry>(1));
        l.AddObject("", std::make_unique<Entry>(2));  // keys may repeat
        l.AddObject("fora", &outside);
        l.AddObject("VALOR", std::make_unique<Entry>(3));
        EXPECT_EQ(Entry::alive, 4);
        EXPECT_EQ(l.IndexOf(""), 0);
        EXPECT_EQ(dynamic_cast<Entry*>(l.Objects(l.IndexOf("VALOR")))->value, 3);
        EXPECT_EQ(l.IndexOfObject(&outside), 2);

        l.Delete(0);
        EXPECT_EQ(Entry::alive, 3);
        std::unique_ptr<TObject> taken = l.ExtractObject(0);
        ASSERT_TRUE(taken);
        EXPECT_EQ(l.Objects(0), nullptr);
        EXPECT_EQ(l.ExtractObject(1), nullptr);  // not owned: nothing to hand over
        taken.reset();
        EXPECT_EQ(Entry::alive, 2);

        l.PutObject(1, std::make_unique<Entry>(4));  // replaces the reference, now owned
        TStringList copy;
        copy.Assign(l);  // copies lines, refers to the objects
        EXPECT_EQ(copy.Objects(1), l.Objects(1));
        copy.Clear();
        EXPECT_EQ(Entry::alive, 3);
    }
    EXPECT_EQ(Entry::alive, 1);  // only the object the list never owned
}

TEST(StringList, FilesAsLineLists) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("rtl_sl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "remessa.txt").string();

    TStringList out;
    out.LineBreak = "\r\n";
    out.Add("01REMESSA01COBRANCA");
    out.Add("");
    out.Add("9");
    out.SaveToFile(file);
    std::ifstream raw(file, std::ios::binary);
    std::stringstream bytes;
    bytes << raw.rdbuf();
    EXPECT_EQ(bytes.str(), "01REMESSA01COBRANCA\r\n\r\n9\r\n");

    TStringList in;
    in.Add("old");
    in.LoadFromFile(file);
    EXPECT_EQ(Joined(in), "01REMESSA01COBRANCA,,9");

    // Missing file, and a target that cannot be written: clear errors, the old file intact.
    EXPECT_THROW(in.LoadFromFile((dir / "nao_existe.txt").string()), EFileError);
    try {
        out.SaveToFile((dir / "sem_pasta" / "x.txt").string());
        FAIL() << "saving into a missing folder must fail";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("x.txt"), std::string::npos);
    }
    EXPECT_EQ(fs::file_size(file), bytes.str().size());
    int files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);  // no temporary left behind
    fs::remove_all(dir);
}

// A list saved onto a link replaces the link and never writes through it; the file is owner-only
// whatever the umask; a FIFO in the name's place is refused and stays.
TEST(StringList, SaveToFileReplacesALinkOwnerOnlyAndRefusesAFifo) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/rtl-sl-link-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path elsewhere = dir / "alheio.txt", link = dir / "lista.txt", fifo = dir / "fila.txt";
    std::ofstream(elsewhere) << "alheio";
    fs::create_symlink(elsewhere, link);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TStringList out;
    out.Add("linha");
    const mode_t mask = ::umask(0);
    out.SaveToFile(link.string());
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream saved(link), other(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "linha\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "alheio");
    try {
        out.SaveToFile(fifo.string());
        ADD_FAILURE() << "a FIFO was replaced";
    } catch (const EFileError& e) {
        EXPECT_NE(std::string(e.what()).find("\"" + fifo.string() + "\" não é um arquivo comum"), std::string::npos) << e.what();
    }
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    int files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3);  // no temporary left behind
    fs::remove_all(dir);
}
