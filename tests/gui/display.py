#!/usr/bin/env python3
"""The virtual display of the GUI suite: Xvfb on a display number it picks itself (free at the
time), with openbox managing its windows as a desktop's window manager would.

    display.py start STATE [WxH]   starts both (a 1280x1024 screen unless WxH says), waits until
                                   the window manager is up, writes STATE
    display.py stop STATE    stops the two processes named in STATE and removes it

Both run detached from the caller, their output in files beside STATE, so ctest's fixture
setup can return while the display stays up for the tests that require it.
"""
import json
import os
import select
import signal
import subprocess
import sys
import time

import child_signals

child_signals.reset()


def fail(message):
    print("display.py: " + message, file=sys.stderr)
    sys.exit(1)


def wm_ready(env):
    # An EWMH window manager publishes the current desktop; without one xdotool reports an error.
    r = subprocess.run(["xdotool", "get_desktop"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=10)
    return r.returncode == 0


def start(state, size="1280x1024"):
    folder = os.path.dirname(os.path.abspath(state))
    os.makedirs(folder, exist_ok=True)
    read_end, write_end = os.pipe()
    with open(os.path.join(folder, "xvfb.log"), "wb") as log:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size + "x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.time() + 20
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.time()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            xvfb.kill()
            fail("Xvfb did not report a display number within 20 s; see " + os.path.join(folder, "xvfb.log"))
        number += chunk
    os.close(read_end)
    display = ":" + number.decode().strip()
    env = dict(os.environ, DISPLAY=display)
    with open(os.path.join(folder, "openbox.log"), "wb") as log:
        openbox = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                   stdout=log, stderr=log, start_new_session=True)
    deadline = time.time() + 20
    while not wm_ready(env):
        if openbox.poll() is not None or time.time() > deadline:
            openbox.kill()
            xvfb.kill()
            fail("openbox did not start on " + display + "; see " + os.path.join(folder, "openbox.log"))
        time.sleep(0.1)
    with open(state, "w") as out:
        json.dump({"display": display, "xvfb": xvfb.pid, "openbox": openbox.pid}, out)
    print("display " + display + " up (Xvfb " + str(xvfb.pid) + ", openbox " + str(openbox.pid) + ")")


def alive(pid):
    # Started by the setup step, which has exited, the processes belong to whoever reaps orphans
    # here (which may be nobody): an exited one that is left unreaped counts as gone.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def stop(state):
    try:
        with open(state) as f:
            info = json.load(f)
    except OSError:
        print("display.py: no display to stop (" + state + " is missing)")
        return
    for name in ("openbox", "xvfb"):
        pid = info.get(name)
        try:
            os.kill(pid, signal.SIGTERM)
        except (ProcessLookupError, TypeError):
            continue
        for _ in range(50):
            if not alive(pid):
                break
            time.sleep(0.1)
        else:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
    os.remove(state)
    print("display " + info.get("display", "?") + " stopped")


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("start", "stop") or (len(sys.argv) == 4 and sys.argv[1] != "start"):
        fail("usage: display.py start STATE [WxH] | stop STATE")
    if sys.argv[1] == "start":
        start(*sys.argv[2:])
    else:
        stop(sys.argv[2])


if __name__ == "__main__":
    main()
