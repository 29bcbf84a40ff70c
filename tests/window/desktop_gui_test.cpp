// The desktop backend at a real (virtual) display: a form shown as a window, worked with real
// input through XTEST (xdotool), its screenshot compared with the headless drawing of the same
// state, a modal message box answered by keys, and the desktop's clipboard. The suite starts its
// own Xvfb and window manager and stops them by their process ids.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>
#include <gdk/gdk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/form_data.h"
#include "platform/ui/render.h"
#include "platform/window/desktop.h"
#include "platform/window/desktop_dialogs.h"
#include "tests/support/child_signals.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

pid_t Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const childsig::SpawnAttr attr;
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, attr.get(), args.data(), environ) != 0) return 0;
    return pid;
}

// Runs a command to its end while the window loop keeps answering the display.
int RunTool(const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv);
    if (!pid) return -1;
    int status = 0;
    for (;;) {
        window::ProcessPendingEvents();
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    window::ProcessPendingEvents();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lets the loop run for a while (a window mapping, a repaint).
void Settle(int ms = 300) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        window::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class DesktopGui : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import"})
            ASSERT_EQ(std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()), 0)
                << tool << " ausente: scripts/deps.sh instala o que a suíte gráfica usa";
        for (int n = 140; n < 200 && !xvfb_; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            display_ = ":" + std::to_string(n);
            xvfb_ = Spawn({"Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        }
        ASSERT_NE(xvfb_, 0) << "não foi possível iniciar o Xvfb";
        const std::string sock = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int i = 0; i < 200 && !fs::exists(sock); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(fs::exists(sock)) << "o Xvfb não abriu " << display_;
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        wm_ = Spawn({"openbox"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_TRUE(window::InstallDesktop());
    }
    static void TearDownTestSuite() {
        ui::App().DestroyComponents();
        window::UninstallDesktop();
        // The display goes away with its server: the toolkit lets go of it first.
        if (GdkDisplay* d = gdk_display_get_default()) gdk_display_close(d);
        for (pid_t p : {wm_, xvfb_})
            if (p > 0) {
                ::kill(p, SIGTERM);
                ::waitpid(p, nullptr, 0);
            }
    }
    void TearDown() override {
        ui::App().DestroyComponents();
        Settle(50);
    }

    ui::Form* ShowForm() {
        auto* f = ui::CreateForm<ui::Form>(&ui::App());
        ui::LoadFormData(*f,
                         "TForm F_Janela Caption=\"Janela\" Width=300 Height=150 Position=screencenter BorderStyle=single\n"
                         "  TEdit edtA Left=10 Top=10 Width=120\n"
                         "  TEdit edtB Left=10 Top=40 Width=120\n"
                         "  TCheckBox ckb Left=10 Top=70 Width=120 Caption=\"&Marcar\"\n"
                         "  TButton B_OK Left=200 Top=110 Caption=\"&Sair\"\n");
        f->Show();
        for (int i = 0; i < 100 && !window::FormScreenOrigin(*f, x0_, y0_); ++i) Settle(30);
        Settle(300);
        EXPECT_TRUE(window::FormScreenOrigin(*f, x0_, y0_));
        return f;
    }
    void ClickAt(int x, int y) {
        RunTool({"xdotool", "mousemove", std::to_string(x0_ + x), std::to_string(y0_ + y), "click", "1"});
        Settle(100);
    }

    static inline std::string display_;
    static inline pid_t xvfb_ = 0, wm_ = 0;
    int x0_ = 0, y0_ = 0;
};

// Pixels of two images that differ by more than 10 % in any channel, over the window's client area.
int Differing(const std::string& screen, int sx, int sy, const std::string& headless, int hy, int w, int h) {
    cairo_surface_t* a = cairo_image_surface_create_from_png(screen.c_str());
    cairo_surface_t* b = cairo_image_surface_create_from_png(headless.c_str());
    EXPECT_EQ(cairo_surface_status(a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_surface_status(b), CAIRO_STATUS_SUCCESS);
    auto* da = cairo_image_surface_get_data(a);
    auto* db = cairo_image_surface_get_data(b);
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* pa = da + (sy + y) * sa + (sx + x) * 4;
            const unsigned char* pb = db + (hy + y) * sb + x * 4;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(pa[c]) - int(pb[c])) > 25) { ++n; break; }
        }
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
    return n;
}

}  // namespace

TEST_F(DesktopGui, RealClicksAndKeysWorkTheFormAndTheWindowShowsTheHeadlessDrawing) {
    ui::Form* f = ShowForm();
    auto* a = f->Find<ui::Edit>("edtA");
    auto* b = f->Find<ui::Edit>("edtB");
    auto* ck = f->Find<ui::CheckBox>("ckb");
    EXPECT_EQ(f->ActiveControl(), a);
    RunTool({"xdotool", "type", "--delay", "20", "abc"});
    EXPECT_EQ(a->Text(), "abc");
    ClickAt(b->Left + 20, b->Top + 10);
    EXPECT_EQ(f->ActiveControl(), b);
    // A character outside the keyboard's map is typed through a key xdotool remaps for the moment,
    // and the window may read that key before the new map reaches it: such a text is typed again,
    // over the first try, until it arrives whole.
    for (int attempt = 0; attempt < 3 && b->Text() != "Olá mundo"; ++attempt) {
        if (attempt > 0) RunTool({"xdotool", "key", "--delay", "20", "ctrl+a", "BackSpace"});
        RunTool({"xdotool", "type", "--delay", "60", "Olá mundo"});
    }
    EXPECT_EQ(b->Text(), "Olá mundo");
    RunTool({"xdotool", "key", "--delay", "20", "shift+Home", "ctrl+c"});
    EXPECT_EQ(b->SelText(), "Olá mundo");
    EXPECT_EQ(ui::GetServices().clipboard->GetText(), "Olá mundo");
    RunTool({"xdotool", "key", "--delay", "20", "End", "BackSpace", "BackSpace", "Tab"});
    EXPECT_EQ(b->Text(), "Olá mun");
    EXPECT_EQ(f->ActiveControl(), ck);
    RunTool({"xdotool", "key", "alt+m"});
    EXPECT_TRUE(ck->Checked());
    ClickAt(ck->Left + 5, ck->Top + 8);
    EXPECT_FALSE(ck->Checked());
    Settle(300);

    // The screen and the headless drawing of this state agree (the drawing's caption band aside).
    const fs::path dir = fs::temp_directory_path() / ("relp_gui_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string shot = (dir / "tela.png").string(), png = (dir / "modelo.png").string();
    ASSERT_EQ(RunTool({"import", "-window", "root", shot}), 0);
    ui::RenderFormToPng(*f, png);
    const int diff = Differing(shot, x0_, y0_, png, 24, f->Width, f->Height);
    EXPECT_LT(diff, f->Width * f->Height / 100) << "a tela difere do desenho em " << diff << " pixels: " << shot;
    if (!HasFailure()) fs::remove_all(dir);

    // The close box is the form's own close.
    bool asked = false;
    f->OnCloseQuery = [&](ui::Component*, bool& can) { asked = true; can = true; };
    RunTool({"xdotool", "key", "alt+F4"});
    Settle(300);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(f->Visible());
}

TEST_F(DesktopGui, ModalMessageBoxTakesEnterAndEscapeFromTheKeyboard) {
    ui::Form* f = ShowForm();
    // The keys are typed once the box is up: the modal loop runs inside MessageDlg.
    const pid_t typist = Spawn({"sh", "-c", "sleep 1.5; xdotool key Escape"});
    const int r = ui::MessageDlg("Deseja continuar?", ui::MsgKind::Confirmation, ui::mbYes | ui::mbNo);
    waitpid(typist, nullptr, 0);
    EXPECT_EQ(r, ui::mrNo);
    const pid_t typist2 = Spawn({"sh", "-c", "sleep 1.5; xdotool key Return"});
    EXPECT_EQ(ui::MessageDlg("Deseja continuar?", ui::MsgKind::Confirmation, ui::mbYes | ui::mbNo), ui::mrYes);
    waitpid(typist2, nullptr, 0);
    // The form below took none of those keys and has the input back.
    EXPECT_TRUE(f->Visible());
    RunTool({"xdotool", "type", "x"});
    EXPECT_EQ(f->Find<ui::Edit>("edtA")->Text(), "x");
}

TEST_F(DesktopGui, LongWorkShowsItsProgressIgnoresOtherInputAndStopsOnEscape) {
    ui::Form* f = ShowForm();
    auto* ok = f->Find<ui::Button>("B_OK");
    int runs = 0, steps = 0;
    bool finished = false;
    ok->OnClick = [&](ui::Component*) {
        ++runs;
        ui::WorkScope work;
        for (int i = 1; i <= 500; ++i) {
            ui::App().Progress("Páginas montadas: " + std::to_string(i));
            ++steps;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        finished = true;
    };
    const fs::path seen = fs::temp_directory_path() / ("relp_gui_progress_" + std::to_string(::getpid()));
    // Alt+S starts the work; a second Alt+S during it is ignored; the progress window is up after a
    // moment; Escape stops the work.
    const int rc = RunTool({"sh", "-c",
                        "xdotool key alt+s; sleep 1.5; xdotool key alt+s; xdotool search --name '^Processando$' > '" +
                            seen.string() + "'; found=$?; sleep 0.3; xdotool key Escape; exit $found"});
    Settle(200);
    EXPECT_EQ(rc, 0) << "the progress window was not found";
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(finished);
    EXPECT_GT(steps, 20);
    EXPECT_LT(steps, 500);
    fs::remove(seen);
    // The form has its input back, and the work can run again.
    EXPECT_EQ(ui::App().Cursor, ui::crDefault);
    auto* a = f->Find<ui::Edit>("edtA");
    ClickAt(a->Left + 20, a->Top + 10);
    RunTool({"xdotool", "type", "y"});
    EXPECT_EQ(a->Text(), "y");
}

// A query that reads many rows inside a handler is long work as well: the loop runs between its
// rows (the progress window maps and counts them), and Escape stops the read with nothing kept.
TEST_F(DesktopGui, ALongRowFetchKeepsTheWindowsAliveCountsItsRowsAndStopsOnEscape) {
    ui::Form* f = ShowForm();
    auto conn = db::Connection::Open(":memory:");
    {
        db::Query mk(conn.get());
        mk.SQL().Add("CREATE TABLE D (N NUMBER)");
        mk.ExecSQL();
        mk.SQL().SetText("INSERT INTO D SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 1000");
        mk.ExecSQL();
    }
    // A billion rows that the engine hands over one by one, far more than the test lets it read.
    db::Query q(conn.get());
    q.SQL().Add("SELECT a.N AS A, b.N AS B, c.N AS C FROM D a, D b, D c");
    bool opened = false, stopped = false;
    std::string failure;
    f->Find<ui::Button>("B_OK")->OnClick = [&](ui::Component*) {
        try {
            q.Open();
            opened = true;
        } catch (const rtl::EAbort&) {
            stopped = true;
            throw;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    };
    const int rc = RunTool({"sh", "-c",
                            "xdotool key alt+s; sleep 1.5; xdotool search --name '^Processando$' >/dev/null; found=$?; "
                            "sleep 0.3; xdotool key Escape; exit $found"});
    Settle(200);
    EXPECT_EQ(rc, 0) << "the progress window did not show during the read";
    EXPECT_TRUE(stopped) << failure;
    EXPECT_FALSE(opened);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(window::LastProgressStatus().rfind("Registros lidos: ", 0), 0u) << window::LastProgressStatus();
    EXPECT_EQ(ui::App().Cursor, ui::crDefault);
    // The connection reads again at once, and the form has its input back.
    db::Query again(conn.get());
    again.SQL().Add("SELECT COUNT(*) AS N FROM (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 10)");
    again.Open();
    EXPECT_EQ(again.FieldByName("N").AsInteger(), 10);
    auto* a = f->Find<ui::Edit>("edtA");
    ClickAt(a->Left + 20, a->Top + 10);
    RunTool({"xdotool", "type", "z"});
    EXPECT_EQ(a->Text(), "z");
}

TEST_F(DesktopGui, ComboListOfAModalFormTakesThePointerAfterWorkOnShow) {
    auto* f = ui::CreateForm<ui::Form>(&ui::App());
    ui::LoadFormData(*f,
                     "TForm F_Modal Caption=\"Modal\" Width=240 Height=120 Position=screencenter BorderStyle=dialog\n"
                     "  TComboBox cbx Left=10 Top=10 Width=150 Style=dropdownlist\n"
                     "    Items:\n"
                     "      Um\n"
                     "      Dois\n"
                     "      Três\n"
                     "  TButton B_Fechar Left=150 Top=85 Caption=\"Fechar\" Cancel=true ModalResult=2\n");
    auto* cbx = f->Find<ui::ComboBox>("cbx");
    // Work done while the form is shown (a preview lays out its pages then) ends before the form
    // meets the user: its input must not stay ignored.
    f->OnShow = [](ui::Component*) {
        for (int i = 1; i <= 60; ++i) {
            ui::App().Progress("Páginas montadas: " + std::to_string(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // The list opens under the box (21 high); its third row is 1 + 2 * 18 pixels further down.
    const int rowY = 10 + 21 + 1 + 2 * 18 + 9;
    // Each press through XTEST on its own (a chained xdotool would send the key to the window).
    const pid_t typist = Spawn({"sh", "-c",
                                "w=$(xdotool search --sync --name '^Modal$' | head -1); sleep 1.5; "
                                "xdotool mousemove --window $w 20 20; xdotool click 1; sleep 0.5; "
                                "xdotool mousemove --window $w 20 " + std::to_string(rowY) + "; xdotool click 1; sleep 0.5; "
                                "xdotool key Escape"});
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    waitpid(typist, nullptr, 0);
    EXPECT_EQ(cbx->ItemIndex(), 2);
    EXPECT_FALSE(cbx->DroppedDown());
}

// A folder with a long name: the file chooser still fits the screen (1024 x 768 here), and Enter
// in its name field saves the proposed name in that folder.
TEST_F(DesktopGui, SaveDialogFitsTheScreenWhenTheFolderNameIsLong) {
    const fs::path dir = fs::temp_directory_path() / ("relp_gui_save_" + std::to_string(::getpid())) /
                         ("pasta_" + std::string(194, 'm'));
    fs::create_directories(dir);
    const fs::path geometry = dir.parent_path() / "geometria.txt";
    ui::SaveDialogRequest rq;
    rq.title = "Salvar relatório";
    rq.initialDir = dir.string();
    rq.fileName = "relatorio.pdf";
    rq.filter = "PDF (*.pdf)|*.pdf";
    rq.defaultExt = "pdf";
    // The chooser lays itself out again while it reads the folder: its size is read once it has settled.
    const pid_t typist = Spawn({"sh", "-c",
                                "w=$(xdotool search --sync --onlyvisible --name '^Salvar relatório$' | head -1); sleep 2; "
                                "xdotool getwindowgeometry --shell $w > '" + geometry.string() + "'; xdotool key Return"});
    const std::optional<std::string> chosen = window::RunSaveDialog(rq);
    waitpid(typist, nullptr, 0);
    EXPECT_EQ(chosen.value_or("(cancelado)"), (dir / "relatorio.pdf").string());
    std::map<std::string, int> g;
    std::ifstream in(geometry);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos) g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    ASSERT_TRUE(g.count("WIDTH") && g.count("HEIGHT")) << "no geometry of the chooser was read";
    EXPECT_GT(g["WIDTH"], 300);
    EXPECT_LE(g["WIDTH"], 1024);
    EXPECT_LE(g["HEIGHT"], 768);
    if (!HasFailure()) fs::remove_all(dir.parent_path());
}
