#!/usr/bin/env python3
"""GUI tests of erphost at a virtual display (started by display.py as a ctest fixture). A person's
input comes through XTEST (xdotool key, type, mousemove, click), never as events sent to one
window; screenshots are taken with ImageMagick's import and compared with the headless drawing
of the same state.

    gui_test.py harness   the display and the window manager, and erphost's choice of user
    gui_test.py windows   erphost's own window, opened, worked and closed with real input
    gui_test.py sales     the standard sales statement filled, previewed and printed by a person
    gui_test.py search    its company field filled by F3 and printed, and its error form
    gui_test.py editions  the three sales editions and the income statement in the three languages

The environment names the parts: ERPHOST, ERPDB_SEED (which makes the small demo database every
run starts from), FIXTURE_LIB (the test library that reports its calls to FIXTURE_REPORT),
RELCONTABIL_LIB (the income statement's library), RELVENDAS_LIB (the sales statements' library),
GUI_STATE (display.py's state file) and GUI_WORK (a folder for this run).
Exit 77 (ctest's skip) when this erphost opens no windows at all.
"""
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

import child_signals

child_signals.reset()
SKIP = 77


def env_path(name):
    value = os.environ.get(name, "")
    if not value:
        sys.exit("gui_test.py: " + name + " is not set")
    return value


ERPHOST = env_path("ERPHOST")
ERPDB_SEED = env_path("ERPDB_SEED")
FIXTURE_LIB = env_path("FIXTURE_LIB")
RELCONTABIL_LIB = env_path("RELCONTABIL_LIB")
RELVENDAS_LIB = env_path("RELVENDAS_LIB")
STATE = env_path("GUI_STATE")
WORK = env_path("GUI_WORK")


def seeded_db():
    """A small demo database, made once for the suite; each run gets a copy of its own."""
    path = os.path.join(WORK, "seed", "demo.db")
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run([ERPDB_SEED, "--items", "200", "--out", path], check=True, stdout=subprocess.DEVNULL,
                       timeout=300)
    return path


def display():
    with open(STATE) as f:
        return json.load(f)["display"]


class Run:
    """One erphost run in a fresh folder of its own, with the test library's report in it."""

    def __init__(self, test, *args, with_display=True, extra_env=None, db_source=None):
        self.dir = tempfile.mkdtemp(prefix=test.id().rsplit(".", 1)[-1] + "_", dir=WORK)
        self.report = os.path.join(self.dir, "report.txt")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("ERPHOST_", "RELP_", "FIXTURE_"))}
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        if with_display:
            env["DISPLAY"] = display()
        env["FIXTURE_REPORT"] = self.report
        # The toolkit looks for a session's runtime folder and accessibility bus; CI has neither.
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        env["XDG_RUNTIME_DIR"] = runtime
        env["NO_AT_BRIDGE"] = "1"
        env.update(extra_env or {})
        self.env = env
        db = os.path.join(self.dir, "host.db")
        shutil.copyfile(db_source or seeded_db(), db)
        self.args = [ERPHOST, "--db", db, "--out", os.path.join(self.dir, "out")]
        self.args += list(args)
        self.proc = None

    def start(self):
        self.stderr = open(os.path.join(self.dir, "stderr.txt"), "wb")
        self.proc = subprocess.Popen(self.args, env=self.env, cwd=self.dir, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.stderr)
        return self

    def wait(self, timeout=120):
        try:
            code = self.proc.wait(timeout=timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.stderr.close()
        return code

    def run(self, timeout=120):
        return self.start().wait(timeout)

    def log(self):
        with open(os.path.join(self.dir, "stderr.txt"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def calls(self):
        if not os.path.exists(self.report):
            return []
        with open(self.report, encoding="utf-8") as f:
            return f.read().splitlines()


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def xdotool(*args, timeout=30):
    r = subprocess.run(["xdotool"] + [str(a) for a in args], env=dict(os.environ, DISPLAY=display()),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, text=True)
    return r


def wait_window(title, run, timeout=30):
    """The id of the visible window whose title is exactly title, once it is mapped; None when
    the run ends or the time runs out first."""
    deadline = time.time() + timeout
    while time.time() < deadline and run.proc.poll() is None:
        r = xdotool("search", "--onlyvisible", "--name", "^" + title + "$")
        ids = r.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.2)
    return None


def screenshot(window, path):
    subprocess.run(["import", "-window", str(window), path], env=dict(os.environ, DISPLAY=display()),
                   check=True, timeout=30)
    return path


def click_close_box(window):
    """Clicks the close box of openbox's frame: the right end of the title bar above the client
    area (a position relative to the window: the pointer lands there through the frame)."""
    geometry = xdotool("getwindowgeometry", "--shell", window).stdout
    width = int(dict(line.split("=") for line in geometry.split())["WIDTH"])
    xdotool("windowactivate", "--sync", window)
    xdotool("mousemove", "--window", window, "--sync", width - 10, -10)
    xdotool("click", "1")


def click_at(window, x, y, button=1):
    """A click at a point of the window's client area, as the form's data places its controls."""
    xdotool("mousemove", "--window", window, "--sync", x, y)
    xdotool("click", str(button))


def no_printer_path(folder):
    """PATH with an lpstat in front that knows no printer, whatever this machine has."""
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    lpstat = write(bin_dir, "lpstat", "#!/bin/sh\necho 'lpstat: No destinations added.' >&2\nexit 1\n")
    os.chmod(lpstat, 0o755)
    return bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")


def wait_new_window(run, before, timeout=30):
    """The (id, title) of a visible window that was not among the ids in before."""
    deadline = time.time() + timeout
    while time.time() < deadline and run.proc.poll() is None:
        for i in xdotool("search", "--onlyvisible", "--name", ".").stdout.split():
            if i not in before:
                return i, xdotool("getwindowname", i).stdout.strip()
        time.sleep(0.2)
    return None, None


def visible_ids():
    return set(xdotool("search", "--onlyvisible", "--name", ".").stdout.split())


def visible_titles():
    ids = xdotool("search", "--onlyvisible", "--name", ".").stdout.split()
    return [xdotool("getwindowname", i).stdout.strip() for i in ids]


def assert_like_headless(test, window, headless, folder, name="window", timeout=20):
    """The window's client area against the headless drawing of the same state, its caption band
    aside: under 1 % of the pixels differ at a colour fuzz of 10 %. A window is mapped before its
    first paint reaches the screen (long under the sanitizers), so the shot is taken again until
    it matches or the time runs out; the last shot is the one judged."""
    deadline = time.time() + timeout
    while True:
        shot = screenshot(window, os.path.join(folder, name + ".png"))
        w, h = image_size(shot)
        hw, hh = image_size(headless)
        band = hh - h  # the headless drawing's own caption band, which the window leaves to the desktop
        test.assertEqual(w, hw, "the window is not as wide as the form")
        test.assertGreaterEqual(band, 0, "the window is taller than the form")
        cropped = os.path.join(folder, name + "_headless_client.png")
        subprocess.run(["convert", headless, "-crop", "%dx%d+0+%d" % (w, h, band), "+repage", cropped], check=True)
        differ = differing_pixels(shot, cropped)
        if differ < 0.01 * w * h or time.time() >= deadline:
            break
        time.sleep(0.5)
    test.assertLess(differ, 0.01 * w * h, "%d of %d pixels differ (%s, %s)" % (differ, w * h, shot, cropped))


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], stdout=subprocess.PIPE, text=True, check=True)
    w, h = out.stdout.split()
    return int(w), int(h)


def differing_pixels(a, b):
    """compare -metric AE at a 10 % colour fuzz: the count of pixels that differ."""
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode not in (0, 1):
        raise AssertionError("compare failed: " + r.stderr)
    return float(r.stderr.split()[0])


class Harness(unittest.TestCase):
    def test_display_and_window_manager_are_up(self):
        shot = screenshot("root", os.path.join(WORK, "root.png"))
        self.assertEqual(image_size(shot), (1280, 1024))
        self.assertEqual(xdotool("get_desktop").returncode, 0, "no window manager manages the display")

    def test_without_a_display_erphost_refuses_and_loads_nothing(self):
        for extra in ([], ["--entry", "Ex_Fixture"]):
            run = Run(self, "--lib", FIXTURE_LIB, *extra, with_display=False)
            self.assertEqual(run.run(), 2, run.log())
            self.assertIn("não há tela", run.log())
            self.assertEqual(run.calls(), [], "the library was loaded")

    def test_at_a_display_a_script_keeps_the_headless_model(self):
        folder = tempfile.mkdtemp(dir=WORK)
        script = write(folder, "menu.txt", "expect form F_MenuHost\nkey Enter\nclick B_Fechar\nexpect form none\n")
        run = Run(self, "--lib", FIXTURE_LIB, "--script", script)
        self.assertEqual(run.run(), 0, run.log())
        self.assertIn("Ex_Fixture modal=1", run.calls())
        self.assertEqual(run.calls()[-1], "LibExit")


class HostWindow(unittest.TestCase):
    def setUp(self):
        # The headless drawing of the menu as it opens: the list focused, its first entry selected.
        folder = tempfile.mkdtemp(dir=WORK)
        self.headless = os.path.join(folder, "menu_headless.png")
        script = write(folder, "snap.txt", "snapshot " + self.headless + "\nclose\n")
        run = Run(self, "--lib", FIXTURE_LIB, "--script", script)
        self.assertEqual(run.run(), 0, run.log())

    def test_the_menu_opens_an_entry_with_enter_and_closes_with_its_close_box(self):
        run = Run(self, "--lib", FIXTURE_LIB).start()
        window = wait_window("Relatórios", run)
        if window is None:
            code = run.wait(10)
            if code == 2 and "não abre janelas" in run.log():
                raise unittest.SkipTest("this erphost opens no windows")
            self.fail("no window \"Relatórios\" appeared (exit " + str(code) + ")\n" + run.log())
        try:
            assert_like_headless(self, window, self.headless, run.dir)
            xdotool("windowactivate", "--sync", window)
            xdotool("key", "Return")
            deadline = time.time() + 30
            while "Ex_Fixture modal=1" not in run.calls() and time.time() < deadline:
                time.sleep(0.2)
            self.assertIn("Ex_Fixture modal=1", run.calls(), run.log())
            click_close_box(window)
            self.assertEqual(run.wait(30), 0, run.log())
            self.assertEqual(run.calls()[-1], "LibExit")
        finally:
            if run.proc.poll() is None:
                run.proc.kill()
                run.wait()


class ReportWindows(unittest.TestCase):
    TITLE = "Demonstrativo do Resultado do Exercício"

    def start_menu(self):
        run = Run(self, "--lib", RELCONTABIL_LIB).start()
        menu = wait_window("Relatórios", run)
        if menu is None:
            code = run.wait(10)
            if code == 2 and "não abre janelas" in run.log():
                raise unittest.SkipTest("this erphost opens no windows")
            self.fail("no window \"Relatórios\" appeared (exit " + str(code) + ")\n" + run.log())
        self.addCleanup(lambda: run.proc.poll() is None and (run.proc.kill(), run.wait()))
        xdotool("windowactivate", "--sync", menu)
        return run, menu

    def test_a_modal_report_window_looks_as_its_headless_drawing_and_returns_to_the_menu(self):
        folder = tempfile.mkdtemp(dir=WORK)
        headless = os.path.join(folder, "report_headless.png")
        script = write(folder, "snap.txt", "key Enter\nexpect form F_RDemonstrativoResultadoExercicio\nsnapshot " +
                       headless + "\nclose\nclose\nexpect form none\n")
        snap = Run(self, "--lib", RELCONTABIL_LIB, "--script", script)
        self.assertEqual(snap.run(), 0, snap.log())

        run, menu = self.start_menu()
        xdotool("key", "Return")  # the list has the focus, "Modal" is on
        report = wait_window(self.TITLE, run)
        self.assertIsNotNone(report, run.log())
        self.assertIn("chamando Ex_F_RDemonstrativoResultadoExercicio (modal)", run.log())
        time.sleep(0.5)  # its first paint
        assert_like_headless(self, report, headless, run.dir)
        click_close_box(report)
        deadline = time.time() + 20
        while self.TITLE in visible_titles() and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotIn(self.TITLE, visible_titles())
        self.assertIsNone(run.proc.poll(), "the run ended with the report; the menu is still open\n" + run.log())
        click_close_box(menu)
        self.assertEqual(run.wait(30), 0, run.log())
        self.assertIn("chamando LibExit", run.log())

    def wait_titles(self, run, present, absent=(), timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            titles = visible_titles()
            if all(t in titles for t in present) and not any(t in titles for t in absent):
                return titles
            time.sleep(0.2)
        self.fail("windows %s, expected %s without %s\n%s" % (visible_titles(), present, absent, run.log()))

    def test_a_search_dialog_and_a_validation_message_are_modal_windows_worked_by_keys(self):
        run, menu = self.start_menu()
        xdotool("key", "Return")
        report = wait_window(self.TITLE, run)
        self.assertIsNotNone(report, run.log())
        time.sleep(0.5)
        xdotool("windowactivate", "--sync", report)
        # The "..." beside "Conta Contábil" opens the accounts' search dialog; Escape cancels it.
        xdotool("mousemove", "--window", report, "--sync", 242, 210)
        xdotool("click", "1")
        self.wait_titles(run, ["Pesquisa", self.TITLE])
        xdotool("key", "Escape")
        self.wait_titles(run, [self.TITLE], absent=["Pesquisa"])
        # A final date before the first one: Alt+V answers with a message box, and Enter closes it.
        before = set(visible_titles())
        xdotool("windowactivate", "--sync", report)
        xdotool("mousemove", "--window", report, "--sync", 320, 110)
        xdotool("click", "1")
        xdotool("key", "ctrl+a")
        xdotool("type", "01/01/2001")
        xdotool("key", "alt+v")
        deadline = time.time() + 20
        while set(visible_titles()) <= before and time.time() < deadline:
            time.sleep(0.2)
        message = set(visible_titles()) - before
        self.assertEqual(len(message), 1, "no message box appeared: %s\n%s" % (visible_titles(), run.log()))
        xdotool("key", "Return")
        self.wait_titles(run, [self.TITLE], absent=list(message))
        self.assertNotIn("Visualização", visible_titles(), "the report ran over a period that ends before it starts")
        click_close_box(report)
        self.wait_titles(run, ["Relatórios"], absent=[self.TITLE])
        click_close_box(menu)
        self.assertEqual(run.wait(30), 0, run.log())

    def test_the_multi_selection_dialog_marks_rows_by_ctrl_and_shift_click_and_fills_the_memo(self):
        # The same marks made headless: row 1, row 3 added, then Shift from row 3 up to row 2.
        folder = tempfile.mkdtemp(dir=WORK)
        dialog_png = os.path.join(folder, "multi_headless.png")
        form_png = os.path.join(folder, "filled_headless.png")
        script = write(folder, "snap.txt", "key Enter\nexpect form F_RDemonstrativoResultadoExercicio\n"
                       "click Btn_CategoriaCompra\nexpect form F_PesquisaMultiplaSelecao5\n"
                       "click DBGrid1 1\nmark DBGrid1 3\nkey Shift+Up\nsnapshot " + dialog_png + "\n"
                       "click B_OK\nexpect form F_RDemonstrativoResultadoExercicio\nsnapshot " + form_png + "\n"
                       "close\nclose\nexpect form none\n")
        snap = Run(self, "--lib", RELCONTABIL_LIB, "--script", script)
        self.assertEqual(snap.run(), 0, snap.log())

        run, menu = self.start_menu()
        xdotool("key", "Return")
        report = wait_window(self.TITLE, run)
        self.assertIsNotNone(report, run.log())
        time.sleep(0.5)
        xdotool("windowactivate", "--sync", report)
        before = visible_ids()
        xdotool("mousemove", "--window", report, "--sync", 522, 236)  # the "..." of the purchase categories
        xdotool("click", "1")
        dialog, title = wait_new_window(run, before)
        self.assertIsNotNone(dialog, "no multi-selection dialog\n" + run.log())
        time.sleep(0.5)
        row = lambda n: 112 + 18 * (n - 1)  # the grid's rows below the search panel and its titles
        xdotool("mousemove", "--window", dialog, "--sync", 60, row(1))
        xdotool("click", "1")
        xdotool("mousemove", "--window", dialog, "--sync", 60, row(3))
        xdotool("keydown", "ctrl")
        xdotool("click", "1")
        xdotool("keyup", "ctrl")
        xdotool("mousemove", "--window", dialog, "--sync", 60, row(2))
        xdotool("keydown", "shift")
        xdotool("click", "1")
        xdotool("keyup", "shift")
        time.sleep(0.5)
        assert_like_headless(self, dialog, dialog_png, run.dir, "multi")
        xdotool("key", "alt+o")  # "&OK"
        deadline = time.time() + 20
        while dialog in visible_ids() and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotIn(dialog, visible_ids(), run.log())
        time.sleep(0.5)
        assert_like_headless(self, report, form_png, run.dir, "filled")
        click_close_box(report)
        self.wait_titles(run, ["Relatórios"], absent=[self.TITLE])
        click_close_box(menu)
        self.assertEqual(run.wait(30), 0, run.log())

    def test_the_menu_takes_no_input_while_a_modal_report_is_open(self):
        # The menu as it opens, headless: the entry selected, "Modal" ticked.
        folder = tempfile.mkdtemp(dir=WORK)
        headless = os.path.join(folder, "menu_headless.png")
        snap = Run(self, "--lib", RELCONTABIL_LIB, "--script", write(folder, "snap.txt", "snapshot " + headless + "\nclose\n"))
        self.assertEqual(snap.run(), 0, snap.log())

        run, menu = self.start_menu()
        # Below the report's window, so that a click on the menu reaches the menu's own window.
        xdotool("windowmove", "--sync", menu, 870, 860)
        xdotool("windowactivate", "--sync", menu)
        xdotool("key", "Return")
        report = wait_window(self.TITLE, run)
        self.assertIsNotNone(report, run.log())
        time.sleep(0.5)
        # A person clicks the menu's "Modal" box and double-clicks its entry while the report is open.
        click_at(menu, 14, 76)
        xdotool("mousemove", "--window", menu, "--sync", 60, 40)
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        time.sleep(1)
        self.assertEqual(run.log().count("chamando Ex_F_RDemonstrativoResultadoExercicio"), 1,
                         "the menu opened the report again beneath its modal form\n" + run.log())
        self.assertIn(self.TITLE, visible_titles())
        click_close_box(report)
        self.wait_titles(run, ["Relatórios"], absent=[self.TITLE])
        time.sleep(0.5)
        assert_like_headless(self, menu, headless, run.dir, "menu_after")  # "Modal" still ticked
        click_close_box(menu)
        self.assertEqual(run.wait(30), 0, run.log())

    def test_a_modeless_report_outlives_the_menu_and_the_run_lasts_until_it_is_closed(self):
        run, menu = self.start_menu()
        xdotool("key", "Tab")    # to "Modal"
        xdotool("key", "space")  # off
        xdotool("key", "Return")
        report = wait_window(self.TITLE, run)
        self.assertIsNotNone(report, run.log())
        self.assertIn("chamando Ex_F_RDemonstrativoResultadoExercicio (não modal)", run.log())
        click_close_box(menu)
        deadline = time.time() + 20
        while "Relatórios" in visible_titles() and time.time() < deadline:
            time.sleep(0.2)
        self.assertEqual(visible_titles(), [self.TITLE])
        self.assertIsNone(run.proc.poll(), "the run ended with a report window still open\n" + run.log())
        self.assertNotIn("chamando LibExit", run.log())
        click_close_box(report)
        self.assertEqual(run.wait(30), 0, run.log())
        self.assertIn("chamando LibExit", run.log())


class SalesWindows(unittest.TestCase):
    """The standard sales statement as a person works it: the period typed, the preview paged and
    zoomed, then printed with no printer on the machine, so the pages go to a PDF file."""
    ENTRY = "Ex_F_RDemonstrativoResultadoVendaFaturamento"
    TITLE = "Demonstrativo de Resultado de Vendas"
    # The steps a person takes below, for the headless drawing of the same filled form.
    FILL = ("expect form F_RDemonstrativoResultadoVendaFaturamento\nfocus dbeEmpresa\nkey Ctrl+End\nkey Backspace\n"
            "type 1\nfocus dbeAlmoxarifado\ntype 1\nfocus cxDataInicial\nkey Ctrl+A\ntype {ini}\n"
            "focus cxDataFinal\nkey Ctrl+A\ntype {fim}\n")

    def start_sales(self, db_change=None, db_source=None):
        """The form at the display, on a copy of the demo database (or of db_source) that db_change
        (SQL) may alter first."""
        folder = tempfile.mkdtemp(dir=WORK)
        env = {"PATH": no_printer_path(folder)}
        run = Run(self, "--lib", RELVENDAS_LIB, "--entry", self.ENTRY, extra_env=env, db_source=db_source)
        if db_change:
            with sqlite3.connect(os.path.join(run.dir, "host.db")) as db:
                db.executescript(db_change)
        run.start()
        form = wait_window(self.TITLE, run)
        if form is None:
            code = run.wait(10)
            if code == 2 and "não abre janelas" in run.log():
                raise unittest.SkipTest("this erphost opens no windows")
            self.fail("no window \"" + self.TITLE + "\" appeared (exit " + str(code) + ")\n" + run.log())
        self.addCleanup(lambda: run.proc.poll() is None and (run.proc.kill(), run.wait()))
        time.sleep(0.5)  # its first paint
        xdotool("windowactivate", "--sync", form)
        return run, form

    def headless(self, steps, name, closing="close\n", db_source=None):
        """The headless drawing of the form after steps (a snapshot step added), by the same library;
        a NAME.png in closing is drawn too, beside it."""
        folder = tempfile.mkdtemp(dir=WORK)
        png = os.path.join(folder, name + ".png")
        closing = re.sub(r"(?m)^snapshot (\w+\.png)$", lambda m: "snapshot " + os.path.join(folder, m.group(1)), closing)
        script = write(folder, "snap.txt", steps + "snapshot " + png + "\n" + closing)
        run = Run(self, "--lib", RELVENDAS_LIB, "--entry", self.ENTRY, "--script", script, db_source=db_source)
        self.assertEqual(run.run(timeout=300), 0, run.log())
        return png

    def fill(self, form, ini, fim):
        """The form filled through its fields, clicked where the form places them: company 1
        (the memo's last line replaced), cost warehouse 1, and the period."""
        click_at(form, 150, 55)  # dbeEmpresa, below the tool bar
        xdotool("key", "ctrl+End", "BackSpace")
        xdotool("type", "1")
        self.fill_period(form, ini, fim)

    def fill_period(self, form, ini, fim):
        """Cost warehouse 1 and the period, typed where the form places the fields."""
        click_at(form, 150, 258)  # dbeAlmoxarifado
        xdotool("type", "1")
        click_at(form, 150, 358)  # cxDataInicial
        xdotool("key", "ctrl+a")
        xdotool("type", ini)
        click_at(form, 260, 358)  # cxDataFinal
        xdotool("key", "ctrl+a")
        xdotool("type", fim)
        time.sleep(0.3)

    def open_print_and_save_dialogs(self, run, form):
        """Alt+I on the form: the print dialog (only the file printer) taken with Enter, then the
        save dialog, whose window this returns."""
        xdotool("windowactivate", "--sync", form)
        before = visible_ids()
        xdotool("key", "alt+i")
        printing, title = wait_new_window(run, before, timeout=120)
        self.assertEqual(title, "Imprimir", run.log())
        time.sleep(0.5)
        screenshot(printing, os.path.join(run.dir, "print_dialog.png"))
        xdotool("key", "Return")
        self.wait_gone(run, printing)
        saving, title = wait_new_window(run, before, timeout=120)
        self.assertIsNotNone(saving, "no save dialog after the print dialog\n" + run.log())
        time.sleep(1)
        screenshot(saving, os.path.join(run.dir, "save_dialog.png"))
        return saving

    def written_pdf_text(self, run, pdf):
        deadline = time.time() + 120
        while not os.path.exists(pdf) and time.time() < deadline:
            time.sleep(0.3)
        self.assertTrue(os.path.exists(pdf), "no PDF at %s: %s\n%s" % (pdf, os.listdir(os.path.dirname(pdf)), run.log()))
        time.sleep(1)  # renamed into place once complete
        return pdf_text(pdf)

    def message_closed_with_enter(self, run, act, shot):
        """The message window that act (real input) brings up, its screenshot taken, closed with Enter."""
        before = visible_ids()
        act()
        message, _ = wait_new_window(run, before)
        self.assertIsNotNone(message, "no message box appeared\n" + run.log())
        time.sleep(0.5)
        screenshot(message, os.path.join(run.dir, shot))
        xdotool("key", "Return")
        self.wait_gone(run, message)

    def wait_gone(self, run, window, timeout=20):
        deadline = time.time() + timeout
        while window in visible_ids() and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotIn(window, visible_ids(), "the window is still open\n" + run.log())

    def differ(self, a, b):
        return differing_pixels(a, b) / (image_size(a)[0] * image_size(a)[1])

    def shot_until(self, window, path, done, timeout=30):
        """A screenshot taken again until done(path) holds or the time runs out; the last one."""
        deadline = time.time() + timeout
        while True:
            screenshot(window, path)
            if done(path) or time.time() >= deadline:
                return path
            time.sleep(0.4)

    def stable_shot(self, window, path, timeout=30, quiet=0.4):
        """A screenshot once two in a row, `quiet` seconds apart, agree: the window has finished drawing."""
        previous = path + ".previous.png"
        screenshot(window, previous)
        deadline = time.time() + timeout
        while True:
            time.sleep(quiet)
            screenshot(window, path)
            if self.differ(previous, path) < 0.001 or time.time() >= deadline:
                return path
            shutil.copyfile(path, previous)

    def test_a_typed_period_is_previewed_paged_zoomed_and_printed_to_a_pdf_holding_it(self):
        # The small demo database sells a few times a week: a whole year makes pages enough to page through.
        headless = self.headless(self.FILL.format(ini="01/01/2025", fim="31/12/2025"), "filled")
        run, form = self.start_sales()
        self.fill(form, "01/01/2025", "31/12/2025")
        assert_like_headless(self, form, headless, run.dir, "filled")

        # Alt+V: the preview, its page box focused.
        before = visible_ids()
        xdotool("key", "alt+v")
        preview = wait_window("Visualização", run, timeout=120)
        self.assertIsNotNone(preview, run.log())
        # A page is drawn some time after its key (long under the sanitizers): each shot is taken
        # again until the screen shows what the key should bring, or the time runs out.
        # The first page has no earlier shot to tell it from: a window just mapped stays blank while its
        # first page is read back, so it must hold still for a few seconds, not for one glance.
        first = self.stable_shot(preview, os.path.join(run.dir, "preview_first.png"), timeout=90, quiet=3)
        xdotool("key", "ctrl+End")
        last = self.shot_until(preview, os.path.join(run.dir, "preview_last.png"), lambda p: self.differ(first, p) > 0.01)
        self.assertGreater(self.differ(first, last), 0.01, "Ctrl+End left the first page showing")
        last = self.stable_shot(preview, last)
        xdotool("key", "Page_Down")  # past the last page: nothing moves
        time.sleep(0.8)
        still = self.stable_shot(preview, os.path.join(run.dir, "preview_still_last.png"))
        self.assertLess(self.differ(last, still), 0.01, "Page Down moved past the last page")
        xdotool("key", "ctrl+Home")
        back = self.shot_until(preview, os.path.join(run.dir, "preview_back.png"), lambda p: self.differ(first, p) < 0.01)
        self.assertLess(self.differ(first, back), 0.01, "Ctrl+Home did not come back to the first page")
        xdotool("key", "ctrl+End")
        self.shot_until(preview, os.path.join(run.dir, "preview_last_again.png"), lambda p: self.differ(last, p) < 0.01)
        # Ctrl+wheel up zooms in: the page drawn larger.
        geometry = dict(l.split("=") for l in xdotool("getwindowgeometry", "--shell", preview).stdout.split())
        xdotool("mousemove", "--window", preview, "--sync", int(geometry["WIDTH"]) // 2, int(geometry["HEIGHT"]) // 2)
        xdotool("keydown", "ctrl")
        xdotool("click", "4")
        xdotool("keyup", "ctrl")
        zoomed = self.shot_until(preview, os.path.join(run.dir, "preview_zoomed.png"), lambda p: self.differ(last, p) > 0.01)
        self.assertGreater(self.differ(last, zoomed), 0.01, "Ctrl+wheel left the zoom as it was")
        xdotool("key", "Escape")
        self.wait_gone(run, preview)
        self.assertIsNone(run.proc.poll(), run.log())

        # Alt+I: the print dialog (only the file printer), Enter; the save dialog, a whole path typed.
        pdf = os.path.join(run.dir, "impresso.pdf")
        saving = self.open_print_and_save_dialogs(run, form)
        xdotool("key", "ctrl+a")
        xdotool("type", pdf)
        time.sleep(0.5)
        xdotool("key", "Return")
        # A typed path may first be taken by the chooser's completion: a second Enter saves, as a
        # person would press it again.
        time.sleep(2)
        if saving in visible_ids():
            screenshot(saving, os.path.join(run.dir, "save_dialog_typed.png"))
            xdotool("key", "Return")
        text = self.written_pdf_text(run, pdf)
        self.assertIn("01/01/2025", text)
        self.assertIn("31/12/2025", text)
        self.wait_gone(run, saving)
        click_close_box(form)
        self.assertEqual(run.wait(30), 0, run.log())

    def test_the_preview_window_shows_the_page_as_the_headless_preview_at_two_zoom_levels(self):
        # A quarter of company 1's sales: the first page holds rows of figures, not an empty frame.
        period = ("01/01/2025", "31/03/2025")
        run, form = self.start_sales()
        self.fill(form, *period)
        xdotool("key", "alt+v")
        preview = wait_window("Visualização", run, timeout=120)
        self.assertIsNotNone(preview, run.log())
        first = self.stable_shot(preview, os.path.join(run.dir, "preview_width.png"))
        # The headless preview in the same state, given the client size the desktop gave the window.
        width, height = image_size(first)
        # Page width as it opens; then Tab to the zoom list and 7, its item that starts so: 75 %.
        steps = self.FILL.format(ini=period[0], fim=period[1]) + \
            "key Alt+V\nexpect form F_Preview\nsize %d %d\n" % (width, height)
        opened = self.headless(steps, "preview_width", closing="close\nclose\n")
        zoomed = self.headless(steps + "key Tab\ntype 7\n", "preview_75", closing="close\nclose\n")
        # The two zooms draw different pages: a comparison that passed for both would prove nothing.
        self.assertGreater(self.differ(opened, zoomed), 0.05, "the zoom left the headless page as it was")
        assert_like_headless(self, preview, opened, run.dir, "preview_width")
        xdotool("key", "Tab")
        xdotool("key", "7")
        assert_like_headless(self, preview, zoomed, run.dir, "preview_75", timeout=30)
        xdotool("key", "Escape")
        self.wait_gone(run, preview)
        click_close_box(form)
        self.assertEqual(run.wait(30), 0, run.log())

    def test_a_period_that_ends_before_it_starts_is_answered_by_a_message_closed_with_enter(self):
        run, form = self.start_sales()
        self.fill(form, "12/01/2025", "10/01/2025")
        self.message_closed_with_enter(run, lambda: xdotool("key", "alt+v"), "message.png")
        self.assertNotIn("Visualização", visible_titles(), "the report ran over a period that ends before it starts")
        self.assertIn(self.TITLE, visible_titles())
        click_close_box(form)
        self.assertEqual(run.wait(30), 0, run.log())

    # The search dialog's grid rows, below its tool bar, its search panel and the column titles.
    @staticmethod
    def search_row(n):
        return 112 + 18 * (n - 1)

    def print_to_pdf_headless(self, steps, name):
        """The text of the PDF the same steps print headless (the print and save dialogs answered)."""
        folder = tempfile.mkdtemp(dir=WORK)
        pdf = os.path.join(folder, name + ".pdf")
        script = write(folder, "print.txt", steps + "click B_Imprime\nanswer print\nanswer save " + pdf + "\nclose\n")
        run = Run(self, "--lib", RELVENDAS_LIB, "--entry", self.ENTRY, "--script", script,
                  extra_env={"PATH": no_printer_path(folder)})
        self.assertEqual(run.run(timeout=300), 0, run.log())
        return pdf_text(pdf)

    def test_f3_in_the_company_field_picks_three_companies_that_the_printed_page_lists_and_reports(self):
        # Three look-ups by F3 in the company memo, a row double-clicked in each; then the print
        # proposes the report's own file name in the folder the host runs in, and Enter keeps it.
        run, form = self.start_sales()
        click_at(form, 150, 55)  # dbeEmpresa
        xdotool("key", "ctrl+a", "BackSpace")
        for n in (1, 2, 3):
            before = visible_ids()
            xdotool("windowactivate", "--sync", form)
            xdotool("key", "F3")
            dialog, title = wait_new_window(run, before)
            self.assertIsNotNone(dialog, "F3 opened no search dialog\n" + run.log())
            self.assertTrue(title.startswith("Pesquisa"), title)
            time.sleep(0.5)
            if n == 1:
                screenshot(dialog, os.path.join(run.dir, "search_dialog.png"))
            xdotool("mousemove", "--window", dialog, "--sync", 60, self.search_row(n))
            xdotool("click", "--repeat", "2", "--delay", "80", "1")
            self.wait_gone(run, dialog)
        self.fill_period(form, "01/01/2025", "31/01/2025")
        screenshot(form, os.path.join(run.dir, "three_companies.png"))

        saving = self.open_print_and_save_dialogs(run, form)
        xdotool("key", "Return")
        # The form opens on the synthetic statement: its layout's name is the one proposed.
        text = self.written_pdf_text(run, os.path.join(run.dir, "PPR_ResultadoVendaSintetico.pdf"))
        # The header lists the three companies; the rows are those of the three companies' IN-list,
        # as a print with the codes typed into the memo headless shows them, and not company 1's alone.
        self.assertRegex(text, r"Empresa:\s+1\s*-\s*2\s*-\s*3\s")
        period = "focus dbeAlmoxarifado\ntype 1\nfocus cxDataInicial\nkey Ctrl+A\ntype 01/01/2025\n" \
                 "focus cxDataFinal\nkey Ctrl+A\ntype 31/01/2025\n"
        typed = self.print_to_pdf_headless("focus dbeEmpresa\nkey Ctrl+A\nkey Backspace\ntype \"1\\n2\\n3\"\n" + period, "typed")
        alone = self.print_to_pdf_headless("focus dbeEmpresa\nkey Ctrl+A\nkey Backspace\ntype 1\n" + period, "alone")
        self.assertEqual(without_clock(text), without_clock(typed))
        self.assertNotEqual(without_clock(text), without_clock(alone), "companies 2 and 3 add nothing in January")
        self.wait_gone(run, saving)
        click_close_box(form)
        self.assertEqual(run.wait(30), 0, run.log())

    def test_the_error_form_copies_its_texts_to_the_desktop_clipboard_from_its_popup_menu(self):
        # The statement's view reads a table that is gone: the preview's query fails into F_Erro.
        run, form = self.start_sales(db_change='CREATE TABLE "ZZ_SUMIU" (X NUMBER); '
                                     'DROP VIEW "DRAVO_VEN.V_RELACAO_FATURAMENTO"; '
                                     'CREATE VIEW "DRAVO_VEN.V_RELACAO_FATURAMENTO" AS SELECT X FROM "ZZ_SUMIU"; '
                                     'DROP TABLE "ZZ_SUMIU";')
        self.fill(form, "10/01/2025", "12/01/2025")
        before = visible_ids()
        xdotool("key", "alt+v")
        error, title = wait_new_window(run, before, timeout=120)
        self.assertEqual(title, "Mensagem", run.log())
        time.sleep(0.5)
        screenshot(error, os.path.join(run.dir, "error_form.png"))
        click_at(error, 150, 60, button=3)  # the memo's popup menu
        time.sleep(0.5)
        xdotool("key", "Down")
        xdotool("key", "Return")
        time.sleep(0.5)
        copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=dict(os.environ, DISPLAY=display()),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=30)
        self.assertEqual(copied.returncode, 0, copied.stderr)
        self.assertIn("****** Mensagem Exibida ******", copied.stdout)
        self.assertIn("****** Mensagem Técnica ******", copied.stdout)
        shown = copied.stdout.split("****** Mensagem Exibida ******", 1)[1].split("****** Mensagem Técnica ******", 1)[0]
        self.assertTrue(shown.strip(), "the shown message was not copied: " + copied.stdout)
        xdotool("windowactivate", "--sync", error)
        xdotool("key", "alt+o")
        self.wait_gone(run, error)
        self.assertNotIn("Visualização", visible_titles())
        click_close_box(form)
        self.assertEqual(run.wait(30), 0, run.log())


class EditionWindows(unittest.TestCase):
    """The three sales editions and the income statement at the display, in each language, as their
    headless drawings show them."""
    CASES = [
        # The standard and the customer's editions shrink in their show handler (a hidden panel, a
        # fixed height): the window follows the form's size as it is after that handler.
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaFaturamento", "1"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaFaturamento", "2"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaFaturamento", "3"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor", "1"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor", "2"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor", "3"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaNovo", "1"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaNovo", "2"),
        (RELVENDAS_LIB, "Ex_F_RDemonstrativoResultadoVendaNovo", "3"),
        (RELCONTABIL_LIB, "Ex_F_RDemonstrativoResultadoExercicio", "2"),
        (RELCONTABIL_LIB, "Ex_F_RDemonstrativoResultadoExercicio", "3"),
    ]

    def test_every_edition_and_language_opens_a_window_as_its_headless_drawing(self):
        titles = {}
        for lib, entry, lang in self.CASES:
            with self.subTest(entry=entry, lang=lang):
                folder = tempfile.mkdtemp(dir=WORK)
                headless = os.path.join(folder, "headless.png")
                snap = Run(self, "--lib", lib, "--entry", entry, "--lang", lang,
                           "--script", write(folder, "snap.txt", "snapshot " + headless + "\nclose\n"))
                self.assertEqual(snap.run(), 0, snap.log())
                before = visible_ids()
                run = Run(self, "--lib", lib, "--entry", entry, "--lang", lang).start()
                try:
                    window, title = wait_new_window(run, before, timeout=60)
                    self.assertIsNotNone(window, "no window (exit %s)\n%s" % (run.proc.poll(), run.log()))
                    titles[(entry, lang)] = title
                    time.sleep(0.5)
                    assert_like_headless(self, window, headless, run.dir, "form")
                    click_close_box(window)
                    self.assertEqual(run.wait(30), 0, run.log())
                finally:
                    if run.proc.poll() is None:
                        run.proc.kill()
                        run.wait()
        # The languages reach the window's own caption too.
        for sales in ("Ex_F_RDemonstrativoResultadoVendaFaturamento", "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor",
                      "Ex_F_RDemonstrativoResultadoVendaNovo"):
            self.assertEqual(len({titles.get((sales, l)) for l in "123"}), 3, titles)
        income = "Ex_F_RDemonstrativoResultadoExercicio"
        self.assertNotEqual(titles.get((income, "2")), titles.get((income, "3")), titles)


def pdf_text(pdf):
    return subprocess.run(["pdftotext", "-layout", pdf, "-"], stdout=subprocess.PIPE, text=True, check=True).stdout


def without_clock(text):
    """A print's text without the moment it was printed (its times of day), which two runs never share."""
    return re.sub(r"\b\d{1,2}:\d{2}(:\d{2})?\b", "", text)


SEARCH_TESTS = {
    "test_f3_in_the_company_field_picks_three_companies_that_the_printed_page_lists_and_reports",
    "test_the_error_form_copies_its_texts_to_the_desktop_clipboard_from_its_popup_menu",
}


def run_suite(suite):
    """Runs a part's suite in a fresh work folder; exits 1 on a failure, SKIP when all were skipped."""
    if os.path.isdir(WORK):
        shutil.rmtree(WORK)
    os.makedirs(WORK)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped and len(result.skipped) == result.testsRun:
        sys.exit(SKIP)


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("harness", "windows", "sales", "search", "editions"):
        sys.exit("usage: gui_test.py harness|windows|sales|search|editions")
    loader = unittest.defaultTestLoader
    if sys.argv[1] == "harness":
        suite = loader.loadTestsFromTestCase(Harness)
    elif sys.argv[1] in ("sales", "search"):
        # Two parts of the sales statement's tests, each within the part's time limit.
        names = [n for n in loader.getTestCaseNames(SalesWindows) if (n in SEARCH_TESTS) == (sys.argv[1] == "search")]
        suite = unittest.TestSuite([SalesWindows(n) for n in names])
    elif sys.argv[1] == "editions":
        suite = loader.loadTestsFromTestCase(EditionWindows)
    else:
        suite = unittest.TestSuite([loader.loadTestsFromTestCase(HostWindow), loader.loadTestsFromTestCase(ReportWindows)])
    run_suite(suite)


if __name__ == "__main__":
    main()
