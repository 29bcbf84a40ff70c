"""The signal state every program a GUI test starts gets: no signal ignored, none blocked, whatever
the runner left this script with. A script's background job starts with SIGINT ignored, and an
ignored signal survives fork and exec, where a handled one goes back to its default."""
import signal


def reset():
    for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGUSR1, signal.SIGUSR2):
        if signal.getsignal(sig) == signal.SIG_IGN:
            signal.signal(sig, signal.default_int_handler if sig == signal.SIGINT else signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
