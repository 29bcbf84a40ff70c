// Plays the person who presses Ctrl+C at an exact moment of a write: preloaded into a writer, it
// sends the process SIGNAL_MOMENT_SIGNAL (a number) at SIGNAL_MOMENT of the first file it writes
// beside a target whose name is SIGNAL_MOMENT_NAME. Moments: "antes" (the first font file is
// opened: a report's layout is being loaded, nothing is written yet), "criado" (the temporary
// exists, nothing written), "gravando" (after its first bytes), "commit" (written whole, before it
// is synced and renamed) and "publicado" (just after the rename). The signal is real: the writer's own handling is what the test sees.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int g_fired;
static int g_haveFile;
static dev_t g_dev;
static ino_t g_ino;

static const char* Moment(void) {
    const char* m = getenv("SIGNAL_MOMENT");
    return m ? m : "";
}

static void Fire(const char* moment) {
    if (g_fired || strcmp(Moment(), moment) != 0) return;
    g_fired = 1;
    const char* s = getenv("SIGNAL_MOMENT_SIGNAL");
    kill(getpid(), s ? atoi(s) : SIGTERM);
}

// ".NAME." at the start and ".tmp" at the end: the temporary beside NAME.
static int IsTemporaryOf(const char* path) {
    const char* name = getenv("SIGNAL_MOMENT_NAME");
    if (!name || !*name) return 0;
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const size_t n = strlen(name), b = strlen(base);
    return b > n + 6 && base[0] == '.' && strncmp(base + 1, name, n) == 0 && base[n + 1] == '.' &&
           strcmp(base + b - 4, ".tmp") == 0;
}

static int IsFont(const char* path) {
    const size_t n = strlen(path);
    return n > 4 && (strcmp(path + n - 4, ".ttf") == 0 || strcmp(path + n - 4, ".otf") == 0 ||
                     strcmp(path + n - 4, ".pfb") == 0 || strcmp(path + n - 4, ".ttc") == 0);
}

static void Opened(int fd, int chosen) {
    struct stat st;
    if (fd < 0 || !chosen || g_haveFile || fstat(fd, &st) != 0) return;
    g_haveFile = 1;
    g_dev = st.st_dev;
    g_ino = st.st_ino;
    Fire("criado");
}

static int IsOurs(int fd) {
    struct stat st;
    return g_haveFile && fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == g_dev && st.st_ino == g_ino;
}

// What every open of a file checks: is it the temporary watched, or a font being loaded.
static int Seen(int fd, const char* path, int flags) {
    Opened(fd, (flags & O_EXCL) && IsTemporaryOf(path));
    if (fd >= 0 && IsFont(path)) Fire("antes");
    return fd;
}

// The C library's own function of that name, found once.
#define NEXT(name)                                  \
    static __typeof__(&name) real_##name;           \
    if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

// The mode argument, there when the call may create the file.
static mode_t ModeOf(int flags, va_list ap) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
    NEXT(open);
    va_list ap;
    va_start(ap, flags);
    const int fd = real_open(path, flags, ModeOf(flags, ap));
    va_end(ap);
    return Seen(fd, path, flags);
}

int open64(const char* path, int flags, ...) {
    NEXT(open64);
    va_list ap;
    va_start(ap, flags);
    const int fd = real_open64(path, flags, ModeOf(flags, ap));
    va_end(ap);
    return Seen(fd, path, flags);
}

int openat(int dir, const char* path, int flags, ...) {
    NEXT(openat);
    va_list ap;
    va_start(ap, flags);
    const int fd = real_openat(dir, path, flags, ModeOf(flags, ap));
    va_end(ap);
    return Seen(fd, path, flags);
}

int openat64(int dir, const char* path, int flags, ...) {
    NEXT(openat64);
    va_list ap;
    va_start(ap, flags);
    const int fd = real_openat64(dir, path, flags, ModeOf(flags, ap));
    va_end(ap);
    return Seen(fd, path, flags);
}

ssize_t write(int fd, const void* data, size_t size) {
    NEXT(write);
    const ssize_t n = real_write(fd, data, size);
    if (n > 0 && !g_fired && IsOurs(fd)) Fire("gravando");
    return n;
}

// Streams flush through the C library's own write, which no preload sees: the stream's calls are
// watched instead (a library may open the file again by another descriptor).
size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
    NEXT(fwrite);
    const size_t n = real_fwrite(data, size, count, f);
    if (n > 0 && !g_fired && g_haveFile && IsOurs(fileno(f))) {
        fflush(f);
        Fire("gravando");
    }
    return n;
}

FILE* fopen(const char* path, const char* mode) {
    NEXT(fopen);
    FILE* f = real_fopen(path, mode);
    if (f && IsFont(path)) Fire("antes");
    return f;
}

FILE* fopen64(const char* path, const char* mode) {
    NEXT(fopen64);
    FILE* f = real_fopen64(path, mode);
    if (f && IsFont(path)) Fire("antes");
    return f;
}

int fsync(int fd) {
    NEXT(fsync);
    if (!g_fired && IsOurs(fd)) Fire("commit");
    return real_fsync(fd);
}

int renameat(int olddir, const char* oldpath, int newdir, const char* newpath) {
    NEXT(renameat);
    const int rc = real_renameat(olddir, oldpath, newdir, newpath);
    if (rc == 0 && IsTemporaryOf(oldpath)) Fire("publicado");
    return rc;
}
