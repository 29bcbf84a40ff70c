#!/usr/bin/env python3
"""GUI tests of the controls a desktop user works, at the suite's virtual display (and at small
screens of their own): open lists that take Escape and go with their window, memos that scroll,
the focus after a refused run, message icons, windows inside the work area, one language per run,
and keys typed while a preview writes its file. Input through XTEST only (xdotool), screenshots
with import; the environment is gui_test.py's.

    gui_desktop_test.py          every test below
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gui_test as g  # noqa: E402  (its helpers, its environment)

# The preview's zoom list, in its tool bar: after "Sair", "Imprime", "Parar", "Paginação" and "Ir para".
ZOOM_LIST = (607, 30)
WAREHOUSE = (150, 258)  # the standard form's dbeAlmoxarifado, as gui_test fills it
COMPANY = (150, 55)     # its dbeEmpresa memo


def pixel(png, x, y):
    """The colour of a pixel of a screenshot as (r, g, b)."""
    fmt = " ".join("%%[fx:int(255*p{%d,%d}.%s)]" % (x, y, c) for c in "rgb")
    out = subprocess.run(["convert", png, "-format", fmt, "info:"], stdout=subprocess.PIPE, text=True,
                         check=True).stdout.split()
    return tuple(int(v) for v in out)


def crop(png, box, out):
    x, y, w, h = box
    subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", out], check=True)
    return out


def frame_on_screen(window):
    """(x, y, width, height) of the window with the window manager's frame and title bar, from
    the client's absolute place (xwininfo) and the frame the manager says it adds."""
    env = dict(os.environ, DISPLAY=g.display())
    info = subprocess.run(["xwininfo", "-id", str(window)], env=env, stdout=subprocess.PIPE, text=True,
                          check=True).stdout
    field = lambda name: int(info.split(name + ":", 1)[1].split()[0])
    x, y, w, h = field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")
    extents = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], env=env, stdout=subprocess.PIPE,
                             text=True, check=True).stdout
    left, right, top, bottom = (int(v) for v in extents.split("=", 1)[1].split(",")) if "=" in extents else (0, 0, 0, 0)
    return x - left, y - top, w + left + right, h + top + bottom, top


class Desktop(unittest.TestCase):
    """The standard sales statement's window and the windows it opens."""
    def start_with(self, *args):
        """The sales form at the display with erphost's extra arguments, no printer on the machine."""
        folder = tempfile.mkdtemp(dir=g.WORK)
        before = g.visible_ids()
        run = g.Run(self, "--lib", g.RELVENDAS_LIB, "--entry", self.ENTRY, *args,
                    extra_env={"PATH": g.no_printer_path(folder)}).start()
        self.addCleanup(lambda: run.proc.poll() is None and (run.proc.kill(), run.wait()))
        form, title = g.wait_new_window(run, before, timeout=60)
        self.assertIsNotNone(form, run.log())
        time.sleep(0.5)
        g.xdotool("windowactivate", "--sync", form)
        return run, form

    def still_there(self, run, window, seconds=1.0):
        time.sleep(seconds)
        self.assertIsNone(run.proc.poll(), "erphost ended (exit %s)\n%s" % (run.proc.poll(), run.log()))
        self.assertIn(window, g.visible_ids())

    def closes_with_alt_s(self, run, form, key="alt+s"):
        """Alt+S, the form's own "&Sair" (E&xit in English), closes it at once and the run ends cleanly."""
        g.xdotool("windowactivate", "--sync", form)
        g.xdotool("key", key)
        code = run.wait(30)
        self.assertEqual(code, 0, "exit %s\n%s" % (code, run.log()))

    def preview_with_its_zoom_list_open(self):
        """A quarter of company 1's sales previewed, and the zoom list opened by a click."""
        run, form = self.start_sales()
        self.fill(form, "01/01/2025", "31/03/2025")
        g.xdotool("key", "alt+v")
        preview = g.wait_window("Visualização", run, timeout=120)
        self.assertIsNotNone(preview, run.log())
        self.stable_shot(preview, os.path.join(run.dir, "preview.png"))
        g.click_at(preview, *ZOOM_LIST)
        time.sleep(0.5)
        return run, form, preview

    def test_escape_in_an_open_list_closes_the_list_alone_then_its_window_and_the_form_takes_keys_at_once(self):
        run, form, preview = self.preview_with_its_zoom_list_open()
        opened = g.screenshot("root", os.path.join(run.dir, "zoom_list_open.png"))
        g.xdotool("key", "Escape")
        self.still_there(run, preview)
        closed = g.screenshot("root", os.path.join(run.dir, "zoom_list_closed.png"))
        self.assertGreater(self.differ(opened, closed), 0.0005, "the first Escape left the list open")
        g.xdotool("key", "Escape")
        self.wait_gone(run, preview)
        self.assertIsNone(run.proc.poll(), run.log())
        # The same with a list of the search dialog that F3 opens on the company memo.
        g.click_at(form, *COMPANY)
        before = g.visible_ids()
        g.xdotool("key", "F3")
        dialog, title = g.wait_new_window(run, before)
        self.assertIsNotNone(dialog, "F3 opened no search dialog\n" + run.log())
        time.sleep(0.5)
        g.click_at(dialog, 80, 60)  # its field list, in the search panel below the tool bar
        time.sleep(0.5)
        g.xdotool("key", "Escape")
        self.still_there(run, dialog)
        g.xdotool("key", "Escape")
        self.wait_gone(run, dialog)
        self.closes_with_alt_s(run, form)

    def test_a_list_open_when_its_window_goes_is_gone_with_it(self):
        # The list open, the preview closed by its close box: nothing is left on the screen
        # holding the input.
        run, form, preview = self.preview_with_its_zoom_list_open()
        g.click_close_box(preview)
        self.wait_gone(run, preview)
        time.sleep(0.5)
        self.assertIsNone(run.proc.poll(), run.log())
        # No list window is left over the form, and the form takes typed keys without a click.
        g.xdotool("windowactivate", "--sync", form)
        self.closes_with_alt_s(run, form)

    def test_a_memo_shows_its_last_lines_and_bar_as_the_headless_drawing_and_the_wheel_scrolls_it(self):
        lines = "\\n".join(str(n) for n in range(1, 8))
        steps = self.FILL.format(ini="01/01/2025", fim="31/03/2025").replace(
            "focus dbeEmpresa\nkey Ctrl+End\nkey Backspace\ntype 1\n",
            "focus dbeEmpresa\nkey Ctrl+A\nkey Backspace\ntype \"" + lines + "\"\n")
        headless = self.headless(steps + "focus dbeEmpresa\nkey Ctrl+End\n", "memo")
        empty = self.headless(self.FILL.format(ini="01/01/2025", fim="31/03/2025"), "memo_one")
        run, form = self.start_sales()
        g.click_at(form, *COMPANY)
        g.xdotool("key", "ctrl+a", "BackSpace")
        for n in range(1, 8):
            g.xdotool("type", str(n))
            if n < 7:
                g.xdotool("key", "Return")
        self.fill_period(form, "01/01/2025", "31/03/2025")
        g.click_at(form, *COMPANY)  # the memo focused again, as the headless steps leave it
        g.xdotool("key", "ctrl+End")
        time.sleep(0.5)
        shot = g.screenshot(form, os.path.join(run.dir, "memo.png"))
        w, h = g.image_size(shot)
        band = g.image_size(headless)[1] - h
        box = (100, 25, 160, 80)  # the memo with its bar and some room around it
        mine = crop(shot, box, os.path.join(run.dir, "memo_crop.png"))
        theirs = crop(headless, (box[0], box[1] + band, box[2], box[3]), os.path.join(run.dir, "memo_headless_crop.png"))
        one = crop(empty, (box[0], box[1] + band, box[2], box[3]), os.path.join(run.dir, "memo_one_crop.png"))
        self.assertGreater(self.differ(theirs, one), 0.006, "seven lines and one draw alike: the crop misses the memo")
        self.assertLess(self.differ(mine, theirs), 0.003, "the memo at the display is not the headless one")
        # The wheel over the memo scrolls it back towards its first lines.
        x, y = COMPANY
        g.xdotool("mousemove", "--window", form, "--sync", x, y)
        g.xdotool("click", "4")
        g.xdotool("click", "4")
        time.sleep(0.5)
        up = crop(g.screenshot(form, os.path.join(run.dir, "memo_up.png")), box, os.path.join(run.dir, "memo_up_crop.png"))
        self.assertGreater(self.differ(mine, up), 0.006, "the wheel left the memo where it was")
        self.closes_with_alt_s(run, form)

    def test_a_refused_run_focuses_the_field_with_a_warning_icon_and_what_is_typed_goes_there(self):
        # The company and the period typed, the cost warehouse left at the 0 the form opens with.
        run, form = self.start_sales()
        g.click_at(form, *COMPANY)
        g.xdotool("key", "ctrl+End", "BackSpace")
        g.xdotool("type", "1")
        g.click_at(form, 150, 358)
        g.xdotool("key", "ctrl+a")
        g.xdotool("type", "01/01/2025")
        g.click_at(form, 260, 358)
        g.xdotool("key", "ctrl+a")
        g.xdotool("type", "31/03/2025")
        time.sleep(0.3)
        before = g.visible_ids()
        g.xdotool("key", "alt+v")
        message, title = g.wait_new_window(run, before)
        self.assertIsNotNone(message, "no message\n" + run.log())
        shot = self.stable_shot(message, os.path.join(run.dir, "message.png"))
        r, gr, b = pixel(shot, 28, 46)  # low in the icon's body, clear of its sign
        self.assertTrue(r > 200 and gr > 160 and b < 80, "no warning icon: pixel %s" % ((r, gr, b),))
        g.xdotool("key", "Return")
        self.wait_gone(run, message)
        self.assertNotIn("Visualização", g.visible_titles())
        # No click: the warehouse has the focus with its text selected, so "1" replaces "999"
        # and the run now goes on to the preview.
        g.xdotool("type", "1")
        g.xdotool("key", "alt+v")
        preview = g.wait_window("Visualização", run, timeout=120)
        self.assertIsNotNone(preview, "the typed digit did not reach the warehouse\n" + run.log())
        g.xdotool("key", "Escape")
        self.wait_gone(run, preview)
        self.closes_with_alt_s(run, form)

    def test_the_cotation_dates_clear_and_today_buttons_work_with_the_mouse(self):
        # "Converter Para" shows the cotation date (today's, its clear and today buttons at its end).
        headless = self.headless("choose rgMoeda #1\n", "conversao")
        run, form = self.start_sales()
        g.click_at(form, 40, 483)
        time.sleep(0.8)
        field = (312, 499, 104, 30)  # the date edit, its buttons included
        shot = lambda name: crop(g.screenshot(form, os.path.join(run.dir, name + ".png")), field,
                                 os.path.join(run.dir, name + "_field.png"))
        today = shot("today")
        band = g.image_size(headless)[1] - g.image_size(os.path.join(run.dir, "today.png"))[1]
        drawn = crop(headless, (field[0], field[1] + band, field[2], field[3]), os.path.join(run.dir, "headless_field.png"))
        self.assertLess(self.differ(today, drawn), 0.03, "the date edit and its buttons are not the headless ones")
        # What the field holds, inside its border (which turns blue with the focus the click gives).
        text = (323, 505, 62, 17)
        inner = lambda name: crop(os.path.join(run.dir, name + ".png"), text, os.path.join(run.dir, name + "_text.png"))
        g.click_at(form, 394, 514)  # ×
        time.sleep(0.5)
        shot("cleared")
        self.assertGreater(self.differ(inner("today"), inner("cleared")), 0.05, "the clear button left the date")
        g.click_at(form, 404, 514)  # •
        time.sleep(0.5)
        shot("again")
        self.assertLess(self.differ(inner("today"), inner("again")), 0.03, "the today button did not bring today's date back")
        self.closes_with_alt_s(run, form)

    def test_keys_typed_while_a_closed_preview_writes_its_file_are_kept(self):
        # With pictures of its first pages to write, closing the preview takes a while.
        run, form = self.start_with("--png", "25")
        self.fill(form, "01/01/2025", "31/12/2025")
        g.xdotool("key", "alt+v")
        preview = g.wait_window("Visualização", run, timeout=120)
        self.assertIsNotNone(preview, run.log())
        self.stable_shot(preview, os.path.join(run.dir, "preview.png"), timeout=90, quiet=2)
        # Escape, and at once Alt+V again, while the pages are being written.
        g.xdotool("key", "Escape")
        g.xdotool("key", "alt+v")
        deadline = time.time() + 180
        pdf = os.path.join(run.dir, "out")
        while time.time() < deadline and g.wait_window("Visualização", run, timeout=5) == preview:
            pass
        again = g.wait_window("Visualização", run, timeout=180)
        self.assertIsNotNone(again, "the Alt+V typed while the file was written was lost\n" + run.log())
        self.assertTrue(any(f.endswith(".pdf") for f in os.listdir(pdf)), os.listdir(pdf))
        g.xdotool("key", "Escape")
        self.wait_gone(run, again, timeout=120)
        self.closes_with_alt_s(run, form)

    def test_the_print_dialog_and_the_message_box_speak_english_under_lang_3(self):
        run, form = self.start_with("--lang", "3")
        self.fill(form, "01/01/2025", "31/01/2025")
        before = g.visible_ids()
        g.xdotool("key", "alt+p")  # "&Print"
        printing, title = g.wait_new_window(run, before, timeout=120)
        self.assertIsNotNone(printing, run.log())
        self.assertEqual(title, "Print", run.log())
        g.screenshot(printing, os.path.join(run.dir, "print_dialog_en.png"))
        g.xdotool("key", "Return")
        self.wait_gone(run, printing)
        saving, title = g.wait_new_window(run, before, timeout=120)
        self.assertIsNotNone(saving, run.log())
        time.sleep(1)
        g.screenshot(saving, os.path.join(run.dir, "save_dialog_en.png"))
        g.xdotool("key", "Escape")
        self.wait_gone(run, saving)
        g.click_close_box(form)
        self.assertEqual(run.wait(30), 0, run.log())


    def error_form_menu(self, lang):
        """The error form of a run whose preview query fails, under --lang lang, with its memo's
        popup menu open: the run, the form, the error form and the menu's place on the screen."""
        folder = tempfile.mkdtemp(dir=g.WORK)
        run = g.Run(self, "--lib", g.RELVENDAS_LIB, "--entry", self.ENTRY, "--lang", str(lang),
                    extra_env={"PATH": g.no_printer_path(folder)})
        with sqlite3.connect(os.path.join(run.dir, "host.db")) as db:
            db.executescript('CREATE TABLE "ZZ_SUMIU" (X NUMBER); DROP VIEW "DRAVO_VEN.V_RELACAO_FATURAMENTO"; '
                             'CREATE VIEW "DRAVO_VEN.V_RELACAO_FATURAMENTO" AS SELECT X FROM "ZZ_SUMIU"; '
                             'DROP TABLE "ZZ_SUMIU";')
        before = g.visible_ids()
        run.start()
        self.addCleanup(lambda: run.proc.poll() is None and (run.proc.kill(), run.wait()))
        form, title = g.wait_new_window(run, before, timeout=60)
        self.assertIsNotNone(form, run.log())
        time.sleep(0.5)
        g.xdotool("windowactivate", "--sync", form)
        self.fill(form, "10/01/2025", "12/01/2025")
        before = g.visible_ids()
        g.xdotool("key", "alt+v")  # "&Visualiza", "&View"
        error, title = g.wait_new_window(run, before, timeout=120)
        self.assertEqual(title, {1: "Mensagem", 2: "Mensaje", 3: "Message"}[lang], run.log())
        time.sleep(0.5)
        closed = g.screenshot("root", os.path.join(run.dir, "menu_closed.png"))
        g.click_at(error, 150, 60, button=3)  # the memo's popup menu
        time.sleep(0.8)
        opened = g.screenshot("root", os.path.join(run.dir, "menu_open.png"))
        box = subprocess.run(["convert", closed, opened, "-compose", "difference", "-composite", "-threshold", "1%",
                              "-trim", "-format", "%w %h %X %Y", "info:"], stdout=subprocess.PIPE, text=True,
                             check=True).stdout.split()
        w, h, x, y = (int(v) for v in box)
        self.assertGreater(h, 30, "no menu opened\n" + run.log())
        return run, form, error, opened, (x, y, w, h)

    def test_the_error_forms_menu_names_its_shortcut_in_the_runs_language(self):
        # The second item, "Fechar" with Enter, in each language; its key name at the right end of
        # its row is the toolkit's for that language ("Enter", "Intro", "Return"), so the three differ.
        keys = {}
        for lang in (1, 2, 3):
            with self.subTest(lang=lang):
                run, form, error, opened, (x, y, w, h) = self.error_form_menu(lang)
                keys[lang] = crop(opened, (x + w - 70, y + h // 2, 70, h // 2), os.path.join(run.dir, "key_name.png"))
                if lang == 3:
                    # The menu works by keys: the first item copies the technical texts.
                    g.xdotool("key", "Down")
                    g.xdotool("key", "Return")
                    time.sleep(0.5)
                    copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"],
                                            env=dict(os.environ, DISPLAY=g.display()), stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, text=True, timeout=30)
                    self.assertEqual(copied.returncode, 0, copied.stderr)
                    self.assertIn("****** Mensagem Técnica ******", copied.stdout)
                else:
                    g.xdotool("key", "Escape")
                    time.sleep(0.3)
                # The menu's shortcut: Enter closes the error form.
                g.xdotool("windowactivate", "--sync", error)
                g.xdotool("key", "Return")
                self.wait_gone(run, error)
                self.closes_with_alt_s(run, form, "alt+x" if lang == 3 else "alt+s")
                self.doCleanups()
        for a, b in ((1, 2), (1, 3), (2, 3)):
            self.assertGreater(self.differ(keys[a], keys[b]), 0.01, "languages %d and %d name the key alike" % (a, b))

# The sales statement's own steps and names (gui_test.py's), borrowed rather than inherited, so
# that its tests do not run again here.
for _name in ("ENTRY", "TITLE", "FILL", "start_sales", "headless", "fill", "fill_period", "wait_gone", "differ",
              "stable_shot"):
    setattr(Desktop, _name, getattr(g.SalesWindows, _name))


class SmallScreens(unittest.TestCase):
    """Each at a screen of its own size, on a display of its own."""

    def small_display(self, size):
        state = os.path.join(tempfile.mkdtemp(dir=g.WORK), "state.json")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "display.py")
        subprocess.run([sys.executable, script, "start", state, size], check=True, timeout=60,
                       stdout=subprocess.DEVNULL)
        self.addCleanup(lambda: subprocess.run([sys.executable, script, "stop", state], timeout=60,
                                               stdout=subprocess.DEVNULL))
        with open(state) as f:
            mine = json.load(f)["display"]
        suite = g.display
        g.display = lambda: mine
        self.addCleanup(lambda: setattr(g, "display", suite))
        return tuple(int(v) for v in size.split("x"))

    def assert_inside(self, window, screen, what):
        x, y, w, h, title = frame_on_screen(window)
        sw, sh = screen
        self.assertGreater(title, 10, what + ": the window manager drew no title bar")
        self.assertGreaterEqual(x, 0, what)
        self.assertGreaterEqual(y, 0, what + ": its title bar is above the screen")
        self.assertLessEqual(x + w, sw, what + " (%d+%d > %d)" % (x, w, sw))
        self.assertLessEqual(y + h, sh, what + " (%d+%d > %d)" % (y, h, sh))

    def search_dialog_fits(self, run, form, screen):
        """F3 in the company memo: the search dialog inside the screen, closed with Escape."""
        g.xdotool("windowactivate", "--sync", form)
        g.click_at(form, *COMPANY)
        before = g.visible_ids()
        g.xdotool("key", "F3")
        dialog, name = g.wait_new_window(run, before, timeout=60)
        self.assertIsNotNone(dialog, "F3 opened no search dialog\n" + run.log())
        time.sleep(1)
        self.assert_inside(dialog, screen, name)
        g.xdotool("key", "Escape")
        deadline = time.time() + 20
        while dialog in g.visible_ids() and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotIn(dialog, g.visible_ids(), "Escape left the search dialog open")

    def test_forms_messages_and_the_print_and_save_windows_fit_800x600_and_1024x768(self):
        # The new edition is refused unfilled (its message box); the standard one, filled, goes on
        # through the print dialog to the save dialog, at both sizes (it scrolls at 800x600).
        for size, entry, title in (("800x600", "Ex_F_RDemonstrativoResultadoVendaNovo", None),
                                   ("800x600", g.SalesWindows.ENTRY, g.SalesWindows.TITLE),
                                   ("1024x768", g.SalesWindows.ENTRY, g.SalesWindows.TITLE)):
            with self.subTest(size=size, entry=entry):
                screen = self.small_display(size)
                folder = tempfile.mkdtemp(dir=g.WORK)
                run = g.Run(self, "--lib", g.RELVENDAS_LIB, "--entry", entry,
                            extra_env={"PATH": g.no_printer_path(folder)}).start()
                try:
                    before = g.visible_ids()
                    form, shown = g.wait_new_window(run, before, timeout=60)
                    self.assertIsNotNone(form, run.log())
                    time.sleep(1.5)
                    self.assert_inside(form, screen, shown)
                    g.screenshot("root", os.path.join(run.dir, "screen_%s.png" % size))
                    self.search_dialog_fits(run, form, screen)
                    g.xdotool("windowactivate", "--sync", form)
                    if title:  # filled, so that the print goes on to the save dialog
                        self.fill(form, "01/01/2025", "31/01/2025")
                    before = g.visible_ids()
                    g.xdotool("key", "alt+i")
                    printing, name = g.wait_new_window(run, before, timeout=120)
                    self.assertIsNotNone(printing, run.log())
                    time.sleep(0.5)
                    self.assert_inside(printing, screen, name)
                    if title:
                        self.assertEqual(name, "Imprimir", run.log())
                    g.xdotool("key", "Return")
                    if name == "Imprimir":
                        saving, name = g.wait_new_window(run, before | {printing}, timeout=120)
                        self.assertIsNotNone(saving, run.log())
                        time.sleep(1.5)
                        g.screenshot("root", os.path.join(run.dir, "save_%s.png" % size))
                        self.assert_inside(saving, screen, "the save dialog")
                        g.xdotool("key", "Escape")
                    time.sleep(1)
                    run.proc.terminate()
                    run.wait(30)
                finally:
                    if run.proc.poll() is None:
                        run.proc.kill()
                        run.wait()
                self.doCleanups()


SmallScreens.fill = g.SalesWindows.fill
SmallScreens.fill_period = g.SalesWindows.fill_period


def main():
    g.run_suite(unittest.TestSuite([unittest.defaultTestLoader.loadTestsFromTestCase(Desktop),
                                    unittest.defaultTestLoader.loadTestsFromTestCase(SmallScreens)]))


if __name__ == "__main__":
    main()
