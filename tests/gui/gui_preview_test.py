#!/usr/bin/env python3
"""GUI tests of the sales statement's preview at the virtual display, with real input through XTEST:

- find: Ctrl+F, a word typed and Enter, then F3, each as the headless drawing of the same keys (the
  match marked on its page); a word no page holds answered by a message window closed with Enter;
- zoom by keys: Ctrl+plus and Ctrl+0 as the headless drawing of the same keys;
- a long period: the window shows its first page while the rest is still laid out (the screenshot
  of the first page taken while the status still counts), takes keys meanwhile, and "Parar" stops
  the run, after which closing the preview writes no file of the part made.

The environment is gui_test.py's. Exit 77 when erphost opens no windows.
"""
import os
import sys
import subprocess
import time
import unittest

from gui_test import (ERPDB_SEED, WORK, SalesWindows, assert_like_headless, click_at, click_close_box, differing_pixels,
                      image_size, run_suite, screenshot, wait_window, xdotool)


def crop(path, x, y, w, h, name):
    out = os.path.join(os.path.dirname(path), name)
    subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", out], check=True)
    return out


class PreviewWindow(SalesWindows):
    """The standard statement's preview over the suite's small year, then over two long years."""
    PERIOD = ("01/01/2025", "31/12/2025")
    TOOLBAR, STATUS = 54, 22  # the preview's tool bar and status panel, above and below its page box
    FIND_BOX = (790, 30)      # the find box in the tool bar's "Localizar" group

    def open_preview(self, run, form, analytic=False):
        self.fill(form, *self.PERIOD)
        if analytic:
            click_at(form, 22, 568)  # "Analítico" in the form's Opção group
        xdotool("key", "alt+v")
        preview = wait_window("Visualização", run, timeout=120)
        self.assertIsNotNone(preview, run.log())
        return preview

    def headless_preview(self, preview_size, keys, name):
        """The headless drawing of the preview after keys, at the client size the desktop gave the window."""
        steps = self.FILL.format(ini=self.PERIOD[0], fim=self.PERIOD[1]) + \
            "key Alt+V\nexpect form F_Preview\nsize %d %d\n" % preview_size + keys
        return self.headless(steps, name, closing="close\nclose\n")

    def test_find_marks_each_match_as_the_headless_preview_does_and_a_missing_word_gets_a_message(self):
        run, form = self.start_sales()
        preview = self.open_preview(run, form)
        opened = self.stable_shot(preview, os.path.join(run.dir, "opened.png"))
        size = image_size(opened)
        found = self.headless_preview(size, "key Ctrl+F\ntype arroz tipo\nkey Enter\n", "found")
        again = self.headless_preview(size, "key Ctrl+F\ntype arroz tipo\nkey Enter\nkey F3\n", "found_again")
        # Two matches in two places: a comparison that passed for both would prove nothing.
        self.assertGreater(self.differ(found, again), 0.0005, "F3 left the headless preview as it was")
        xdotool("key", "ctrl+f")
        xdotool("type", "arroz tipo")
        xdotool("key", "Return")
        assert_like_headless(self, preview, found, run.dir, "found")
        xdotool("key", "F3")
        assert_like_headless(self, preview, again, run.dir, "found_again")
        # A word no page holds, typed into the tool bar's box after a click there: a message window
        # over the preview, closed with Enter.
        def missing_word():
            click_at(preview, *self.FIND_BOX)
            xdotool("key", "ctrl+a")
            xdotool("type", "xyzzy")
            xdotool("key", "Return")
        self.message_closed_with_enter(run, missing_word, "not_found.png")
        # Ctrl+plus one item of the zoom list up (page width, then 150 %), Ctrl+0 back to page width.
        zoomed = self.headless_preview(size, "key Ctrl+Plus\n", "zoomed")
        self.assertGreater(self.differ(opened, zoomed), 0.05, "Ctrl+plus left the headless page as it was")
        xdotool("key", "ctrl+plus")
        assert_like_headless(self, preview, zoomed, run.dir, "zoomed")
        xdotool("key", "ctrl+0")
        back = self.headless_preview(size, "key Ctrl+Plus\nkey Ctrl+0\n", "back")
        assert_like_headless(self, preview, back, run.dir, "back")
        xdotool("key", "Escape")
        self.wait_gone(run, preview)
        click_close_box(form)
        self.assertEqual(run.wait(30), 0, run.log())

    def test_a_long_period_shows_its_first_page_while_the_rest_is_laid_out_and_parar_stops_it(self):
        big = os.path.join(WORK, "seed_big", "demo.db")
        if not os.path.exists(big):
            os.makedirs(os.path.dirname(big), exist_ok=True)
            subprocess.run([ERPDB_SEED, "--items", "600000", "--days", "730", "--out", big], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        self.PERIOD = ("01/01/2025", "31/12/2026")
        first_steps = self.FILL.format(ini=self.PERIOD[0], fim=self.PERIOD[1]) + "choose rdgTipoRel Analítico\n"
        run, form = self.start_sales(db_source=big)
        preview = self.open_preview(run, form, analytic=True)
        width, height = 1280, 1024  # maximized on the suite's screen; the shot below says
        page_box = None
        # The first page as soon as it is drawn: shots taken one after another until the page box shows
        # a page (not the empty backdrop of the window shown while the queries are read).
        deadline = time.time() + 120
        while time.time() < deadline:
            shot = screenshot(preview, os.path.join(run.dir, "first.png"))
            width, height = image_size(shot)
            page_box = crop(shot, 0, self.TOOLBAR, width, height - self.TOOLBAR - self.STATUS, "first_box.png")
            # The page is white: a third of the box and more once it is drawn.
            white = subprocess.run(["convert", page_box, "-fill", "black", "+opaque", "white", "-format", "%[fx:mean]",
                                    "info:"], stdout=subprocess.PIPE, text=True, check=True).stdout
            if float(white) > 0.3:
                break
            time.sleep(0.1)
        status_first = crop(shot, 0, height - self.STATUS, 400, self.STATUS, "first_status.png")
        # Parar at once, then the keys of the page box still work on the pages made.
        xdotool("key", "alt+p")
        xdotool("key", "ctrl+End")
        moved = self.shot_until(preview, os.path.join(run.dir, "moved.png"),
                                lambda p: self.differ(shot, p) > 0.01)
        self.assertGreater(self.differ(shot, moved), 0.01, "Ctrl+End left the first page showing")

        # The headless preview at that size: the first page while the run goes on, and after it.
        first_h = self.headless(first_steps + "key Alt+V\nexpect form F_Preview\nsize %d %d\n" % (width, height), "first",
                                closing="key Ctrl+Home\nsnapshot done.png\nclose\nclose\n", db_source=big)
        done_h = os.path.join(os.path.dirname(first_h), "done.png")
        done_status = crop(done_h, 0, 24 + height - self.STATUS, 400, self.STATUS, "h_done_status.png")
        first_h = crop(first_h, 0, 24 + self.TOOLBAR, width, height - self.TOOLBAR - self.STATUS, "h_first_box.png")
        self.assertLess(differing_pixels(page_box, first_h), 0.01 * width * height,
                        "the first page on screen is not the headless first page")
        # Taken while the count still counted: its status is not the finished run's "Página 1 de N".
        self.assertGreater(differing_pixels(status_first, done_status), 20,
                           "the first page's shot was taken after the run had ended")
        # Stopped: closing writes no PDF of the pages made.
        xdotool("key", "Escape")
        self.wait_gone(run, preview)
        click_close_box(form)
        self.assertEqual(run.wait(60), 0, run.log())
        out = os.path.join(run.dir, "out")
        self.assertEqual([f for f in os.listdir(out) if f.endswith(".pdf")] if os.path.isdir(out) else [], [])


def main():
    # "long" runs the two long years alone: a part of its own, labelled slow, since a sanitizer build
    # reads those years' rows several times slower than the window's wait for its first page.
    long_years = len(sys.argv) > 1 and sys.argv[1] == "long"
    names = [n for n in unittest.defaultTestLoader.getTestCaseNames(PreviewWindow) if n not in
             unittest.defaultTestLoader.getTestCaseNames(SalesWindows) and ("long_period" in n) == long_years]
    run_suite(unittest.TestSuite([PreviewWindow(n) for n in names]))


if __name__ == "__main__":
    main()
