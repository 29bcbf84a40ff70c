#!/usr/bin/env python3
"""GUI tests of the test library with dialogs (FIXTURE_FORMS_LIB) at the virtual display, with real
input through XTEST:

- the report search dialog with multi-selection over the demo warehouses: rows ticked in its SEL
  check-box column by clicks, Space, its three buttons and a double click, and the list it returns
  (written by the library to its report file);
- a query that works long before its first row, started from a form by its access key: the
  progress window shows and repaints before any row comes, Escape stops the query without an
  error, and the connection answers the next query at once.

The environment is gui_test.py's, plus FIXTURE_FORMS_LIB. The leak checker stays on in the sanitizer
build (its suppressions name only the toolkit's libraries). Exit 77 when erphost opens no windows.
"""
import os
import tempfile
import time
import unittest

from gui_test import (WORK, Run, assert_like_headless, click_at, click_close_box, differing_pixels, env_path,
                      run_suite, screenshot, visible_ids, visible_titles, wait_new_window, wait_window, write,
                      xdotool)

FIXTURE_FORMS_LIB = env_path("FIXTURE_FORMS_LIB")
# The search dialog's grid rows, below its tool bar, its search panel and the column titles.
ROWS_TOP, ROW_HEIGHT = 103, 18


def wait_for(predicate, timeout=30):
    deadline = time.time() + timeout
    while not predicate() and time.time() < deadline:
        time.sleep(0.2)
    return predicate()


def wait_gone(window, timeout=20):
    return wait_for(lambda: window not in visible_ids(), timeout)


def start(test, entry, extra_env=None):
    """erphost running one entry of the test library; the window that entry opens."""
    run = Run(test, "--lib", FIXTURE_FORMS_LIB, "--entry", entry, extra_env=extra_env)
    before = visible_ids()
    run.start()
    test.addCleanup(lambda: run.proc.poll() is None and (run.proc.kill(), run.wait()))
    window, title = wait_new_window(run, before, timeout=60)
    if window is None:
        code = run.wait(10)
        if code == 2 and "não abre janelas" in run.log():
            raise unittest.SkipTest("this erphost opens no windows")
        test.fail("no window appeared (exit " + str(code) + ")\n" + run.log())
    time.sleep(0.5)  # its first paint
    xdotool("windowactivate", "--sync", window)
    return run, window, title


class SearchSelection(unittest.TestCase):
    """The warehouses 1, 2, 3, 4 and 6 are active (5 is not, and the Ativos filter hides it), so
    the grid's rows 1 to 5 hold the codes 1, 2, 3, 4 and 6."""
    ENTRY = "Ex_FixturePesquisa"
    # Points of the dialog's client area, from its form data: the SEL column, a data cell of the
    # same row, and the three buttons of the multi-selection panel at the foot.
    SEL_X, DATA_X = 12, 200
    SELECT_ALL, UNSELECT_ALL, INVERT = (17, -16), (45, -16), (73, -16)

    @staticmethod
    def row(n):
        return ROWS_TOP + ROW_HEIGHT * (n - 1) + ROW_HEIGHT // 2

    def foot(self, window, point):
        height = int(dict(l.split("=") for l in xdotool("getwindowgeometry", "--shell", window).stdout.split())["HEIGHT"])
        return point[0], height + point[1]

    def tick(self, window, n):
        click_at(window, self.SEL_X, self.row(n))
        time.sleep(0.2)

    def button(self, window, point):
        click_at(window, *self.foot(window, point))
        time.sleep(0.3)

    def finish(self, run, window, expected):
        self.assertTrue(wait_gone(window), "the dialog is still open\n" + run.log())
        self.assertEqual(run.wait(60), 0, run.log())
        self.assertIn(expected, run.calls(), run.log())
        self.assertEqual(run.calls()[-1], "LibExit")

    def confirm(self, window):
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "alt+o")

    def test_the_dialog_at_the_display_draws_as_the_headless_one(self):
        folder = tempfile.mkdtemp(dir=WORK)
        headless = os.path.join(folder, "search_headless.png")
        script = write(folder, "snap.txt", "snapshot " + headless + "\nclose\n")
        snap = Run(self, "--lib", FIXTURE_FORMS_LIB, "--entry", self.ENTRY, "--script", script)
        self.assertEqual(snap.run(), 0, snap.log())
        run, window, title = start(self, self.ENTRY)
        self.assertTrue(title.startswith("Pesquisa"), title)
        assert_like_headless(self, window, headless, run.dir, "search")
        xdotool("key", "Escape")
        self.finish(run, window, "pesquisa cancelada")

    def test_rows_ticked_by_clicks_on_sel_and_by_space_are_the_ones_returned(self):
        run, window, _ = start(self, self.ENTRY)
        self.tick(window, 1)
        self.tick(window, 3)
        # The SEL column is the selected one now: Down to the next row, Space ticks it.
        xdotool("key", "Down", "space")
        time.sleep(0.3)
        screenshot(window, os.path.join(run.dir, "ticked.png"))
        self.confirm(window)
        self.finish(run, window, "pesquisa 1 3 4")

    def test_the_three_buttons_tick_untick_and_invert_every_row(self):
        run, window, _ = start(self, self.ENTRY)
        self.button(window, self.SELECT_ALL)  # 1 2 3 4 6
        self.tick(window, 1)                  # 2 3 4 6
        self.button(window, self.INVERT)      # 1
        self.tick(window, 2)
        self.tick(window, 4)                  # 1 2 4
        screenshot(window, os.path.join(run.dir, "buttons.png"))
        self.confirm(window)
        self.finish(run, window, "pesquisa 1 2 4")

    def test_a_double_click_ticks_its_row_and_confirms(self):
        run, window, _ = start(self, self.ENTRY)
        self.tick(window, 2)
        self.button(window, self.UNSELECT_ALL)  # none: the double click's row alone is returned
        xdotool("mousemove", "--window", window, "--sync", self.DATA_X, self.row(5))
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.finish(run, window, "pesquisa 6")


class LongQuery(unittest.TestCase):
    ENTRY = "Ex_FixtureConsulta"
    TITLE = "Consulta demorada"

    def test_a_query_long_before_its_first_row_shows_its_progress_and_escape_stops_it(self):
        run, form, title = start(self, self.ENTRY)
        self.assertEqual(title, self.TITLE)
        xdotool("key", "alt+c")
        progress = wait_window("Processando", run, timeout=30)
        self.assertIsNotNone(progress, "no progress window while the query works\n" + run.log())
        # The query cannot have reached its first row: it orders a billion combinations first.
        self.assertFalse([c for c in run.calls() if c.startswith("consulta ") and c != "consulta aberta"], run.calls())
        first = screenshot(progress, os.path.join(run.dir, "progress_first.png"))
        time.sleep(2.5)
        second = screenshot(progress, os.path.join(run.dir, "progress_second.png"))
        self.assertGreater(differing_pixels(first, second), 0, "the progress window was not repainted")
        self.assertFalse([c for c in run.calls() if c.startswith("consulta ") and c != "consulta aberta"], run.calls())
        # Input to the form waits while the query works: its own Escape would close it.
        xdotool("windowactivate", "--sync", progress)
        xdotool("key", "Escape")
        self.assertTrue(wait_for(lambda: "consulta cancelada" in run.calls()), run.log())
        self.assertTrue(wait_gone(progress), "the progress window stayed\n" + run.log())
        time.sleep(0.5)
        self.assertEqual([t for t in visible_titles() if t], [self.TITLE], "an error form or another window showed")
        # The connection answers the next query at once.
        xdotool("windowactivate", "--sync", form)
        xdotool("key", "alt+n")
        self.assertTrue(wait_for(lambda: "contagem 6 registros 1" in run.calls()), run.calls())
        click_close_box(form)
        self.assertEqual(run.wait(60), 0, run.log())
        self.assertEqual(run.calls()[-1], "LibExit")


def main():
    loader = unittest.defaultTestLoader
    run_suite(unittest.TestSuite([loader.loadTestsFromTestCase(SearchSelection), loader.loadTestsFromTestCase(LongQuery)]))


if __name__ == "__main__":
    main()
