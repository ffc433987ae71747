// SPDX-License-Identifier: MIT
// Preloaded into a saving process by tst_savegaps. It records each sync the
// process asks for, with the path the descriptor names and the result, and
// each wait, in the file that Q9_GAPS_LOG names; with Q9_GAPS_VANISH set to
// a file name, opening an existing file of that name fails with ENOENT, as
// if another program kept replacing it; with Q9_GAPS_SIGNAL_ON_WRITE set to
// a signal's number, the first write of 1024 bytes or more to a regular file
// writes half of them and then sends the process that signal, as a kill in
// the middle of writing a file would; with Q9_GAPS_SLOW_LOOK_US set, each
// fstat waits that many microseconds first, as a look at a file on a slow or
// busy system may.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Does nothing unless Q9_GAPS_LOG is set. The log is opened anew for each line with O_APPEND, so
// lines from several processes land at its end, and through open, which is not replaced here.
static void record(const char *format, ...)
{
    const char *log = getenv("Q9_GAPS_LOG");
    if (!log)
        return;
    // The hooks call this around real calls whose errno the process may read, so logging must
    // leave it as it was.
    const int saved = errno;
    char line[4096];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // vsnprintf returns the full length even when it cut the text, so the count is capped at
        // the buffer.
        if (length > 0)
            (void)!write(fd, line, (size_t)length < sizeof line ? (size_t)length : sizeof line);
        close(fd);
    }
    errno = saved;
}

static void named(int fd, char *path, size_t size)
{
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    // readlink writes no terminator, hence the byte kept back; on failure the path becomes an
    // empty string.
    const ssize_t length = readlink(self, path, size - 1);
    path[length > 0 ? (size_t)length : 0] = '\0';
}

// Passes result through and keeps the errno of the real call, taken before readlink and the
// logging can change it. A success logs as "fsync /tmp/a 0 -", a failure as "fsync /tmp/a -1 EIO".
static int synced(const char *call, int fd, int result)
{
    const int error = errno;
    char path[4096];
    named(fd, path, sizeof path);
    record("%s %s %d %s\n", call, path, result, result == 0 ? "-" : strerrorname_np(error));
    errno = error;
    return result;
}

int fsync(int fd)
{
    // RTLD_NEXT finds the definition after this library's; calling fsync by name would recurse.
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return synced("fsync", fd, real(fd));
}

int fdatasync(int fd)
{
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return synced("fdatasync", fd, real(fd));
}

int syncfs(int fd)
{
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "syncfs");
    return synced("syncfs", fd, real(fd));
}

static int vanishes(const char *path, int flags)
{
    const char *name = getenv("Q9_GAPS_VANISH");
    // O_TMPFILE includes the O_DIRECTORY bit, so it is compared as a whole mask; a plain directory
    // open can still vanish.
    if (!name || (flags & (O_CREAT | O_TMPFILE)) == O_CREAT || (flags & O_TMPFILE) == O_TMPFILE)
        return 0;
    const char *slash = strrchr(path, '/');
    return strcmp(slash ? slash + 1 : path, name) == 0;
}

static int openedAt(const char *symbol, int folder, const char *path, int flags, va_list more)
{
    // The mode may be read only when the flags say the caller passed one.
    mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(more, mode_t) : 0;
    if (vanishes(path, flags)) {
        errno = ENOENT;
        return -1;
    }
    int (*real)(int, const char *, int, ...) =
        (int (*)(int, const char *, int, ...))dlsym(RTLD_NEXT, symbol);
    return real(folder, path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    const int fd = openedAt("openat", folder, path, flags, more);
    va_end(more);
    return fd;
}

int openat64(int folder, const char *path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    const int fd = openedAt("openat64", folder, path, flags, more);
    va_end(more);
    return fd;
}

int nanosleep(const struct timespec *wanted, struct timespec *left)
{
    // Logged before sleeping, so the line keeps its place among the syncs; 1 s and 500000 ns give
    // 1000500.
    record("wait %lld us\n", (long long)wanted->tv_sec * 1000000 + wanted->tv_nsec / 1000);
    int (*real)(const struct timespec *, struct timespec *) =
        (int (*)(const struct timespec *, struct timespec *))dlsym(RTLD_NEXT, "nanosleep");
    return real(wanted, left);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec *wanted,
                    struct timespec *left)
{
    // An absolute time is a deadline, not a length, so it is not logged.
    if (!(flags & TIMER_ABSTIME))
        record("wait %lld us\n", (long long)wanted->tv_sec * 1000000 + wanted->tv_nsec / 1000);
    int (*real)(clockid_t, int, const struct timespec *, struct timespec *) =
        (int (*)(clockid_t, int, const struct timespec *, struct timespec *))dlsym(
            RTLD_NEXT, "clock_nanosleep");
    return real(clock, flags, wanted, left);
}

int usleep(useconds_t wanted)
{
    record("wait %lld us\n", (long long)wanted);
    const struct timespec pause = {wanted / 1000000, (long)(wanted % 1000000) * 1000};
    // Goes straight to the real nanosleep, so that one wait is not logged twice.
    int (*real)(const struct timespec *, struct timespec *) =
        (int (*)(const struct timespec *, struct timespec *))dlsym(RTLD_NEXT, "nanosleep");
    return real(&pause, NULL);
}

// The signal of Q9_GAPS_SIGNAL_ON_WRITE, once, for a write of count bytes to
// fd; 0 for none. Half the bytes are written first.
static int signalOnWrite(int fd, size_t count)
{
    const char *number = getenv("Q9_GAPS_SIGNAL_ON_WRITE");
    static int sent = 0;
    struct stat status;
    if (!number || sent || count < 1024 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    sent = 1;
    return atoi(number);
}

ssize_t write(int fd, const void *bytes, size_t count)
{
    ssize_t (*real)(int, const void *, size_t) =
        (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    const int signal = signalOnWrite(fd, count);
    if (!signal)
        return real(fd, bytes, count);
    const ssize_t done = real(fd, bytes, count / 2);
    raise(signal);
    return done;
}

static ssize_t writtenAt(const char *symbol, int fd, const void *bytes, size_t count, off_t at)
{
    ssize_t (*real)(int, const void *, size_t, off_t) =
        (ssize_t(*)(int, const void *, size_t, off_t))dlsym(RTLD_NEXT, symbol);
    const int signal = signalOnWrite(fd, count);
    if (!signal)
        return real(fd, bytes, count, at);
    const ssize_t done = real(fd, bytes, count / 2, at);
    raise(signal);
    return done;
}

ssize_t pwrite(int fd, const void *bytes, size_t count, off_t at)
{
    return writtenAt("pwrite", fd, bytes, count, at);
}

ssize_t pwrite64(int fd, const void *bytes, size_t count, off_t at)
{
    return writtenAt("pwrite64", fd, bytes, count, at);
}

static void slowLook(void)
{
    const char *wait = getenv("Q9_GAPS_SLOW_LOOK_US");
    if (wait)
        usleep((useconds_t)atol(wait));
}

int fstat(int fd, struct stat *status)
{
    int (*real)(int, struct stat *) = (int (*)(int, struct stat *))dlsym(RTLD_NEXT, "fstat");
    slowLook();
    return real(fd, status);
}

int fstat64(int fd, struct stat64 *status)
{
    int (*real)(int, struct stat64 *) = (int (*)(int, struct stat64 *))dlsym(RTLD_NEXT, "fstat64");
    slowLook();
    return real(fd, status);
}
