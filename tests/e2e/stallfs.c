// SPDX-License-Identifier: MIT
/* stallfs: a read-only folder through FUSE holding the plain files of
 * another folder, plus one file whose open never answers, as a stalled
 * network share or FUSE file does. Every open is logged, so that a test can
 * tell which files a program opened.
 *
 *   stallfs SOURCE STALLED LOG MOUNTPOINT
 *
 * SOURCE: the folder whose plain files are read into memory and shown;
 * STALLED: the name of the file whose open never answers (4096 bytes, as a
 * layout); LOG: a file that gets one line "open NAME" per open. It runs in
 * the foreground until it is killed or the folder is unmounted. */
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

struct entry
{
    char *name;
    char *bytes;
    size_t size;
};

static struct entry *entries;
static size_t entry_count;
static const char *stalled;
static int log_fd = -1;

static const struct entry *find(const char *path)
{
    size_t i;
    if (path[0] != '/')
        return NULL;
    for (i = 0; i < entry_count; ++i) {
        if (strcmp(entries[i].name, path + 1) == 0)
            return &entries[i];
    }
    return NULL;
}

static int is_stalled(const char *path)
{
    return path[0] == '/' && strcmp(path + 1, stalled) == 0;
}

static int fs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    const struct entry *e;
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    st->st_mode = S_IFREG | 0644;
    st->st_nlink = 1;
    if (is_stalled(path)) {
        st->st_size = 4096;
        return 0;
    }
    e = find(path);
    if (!e)
        return -ENOENT;
    st->st_size = (off_t)e->size;
    return 0;
}

static int fs_readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    size_t i;
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    fill(buffer, stalled, NULL, 0, 0);
    for (i = 0; i < entry_count; ++i)
        fill(buffer, entries[i].name, NULL, 0, 0);
    return 0;
}

static int fs_open(const char *path, struct fuse_file_info *fi)
{
    char line[4200];
    int length = snprintf(line, sizeof line, "open %s\n", path + 1);
    if (length > 0 && write(log_fd, line, (size_t)length) < 0)
        return -EIO;
    if (is_stalled(path)) {
        /* Never answers: this thread waits until the process ends. */
        for (;;)
            pause();
    }
    if (!find(path))
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    return 0;
}

static int fs_read(const char *path, char *buffer, size_t size, off_t offset,
                   struct fuse_file_info *fi)
{
    const struct entry *e = find(path);
    (void)fi;
    if (!e)
        return -ENOENT;
    if ((size_t)offset >= e->size)
        return 0;
    if (size > e->size - (size_t)offset)
        size = e->size - (size_t)offset;
    memcpy(buffer, e->bytes + offset, size);
    return (int)size;
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readdir = fs_readdir,
    .open = fs_open,
    .read = fs_read,
};

static int load(const char *folder)
{
    DIR *dir = opendir(folder);
    struct dirent *d;
    if (!dir)
        return -1;
    while ((d = readdir(dir)) != NULL) {
        char path[4096];
        struct stat st;
        FILE *file;
        struct entry *e;
        snprintf(path, sizeof path, "%s/%s", folder, d->d_name);
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        entries = realloc(entries, (entry_count + 1) * sizeof *entries);
        if (!entries)
            return -1;
        e = &entries[entry_count++];
        e->name = strdup(d->d_name);
        e->size = (size_t)st.st_size;
        e->bytes = malloc(e->size + 1);
        file = fopen(path, "rb");
        if (!e->name || !e->bytes || !file || fread(e->bytes, 1, e->size, file) != e->size) {
            if (file)
                fclose(file);
            return -1;
        }
        fclose(file);
    }
    closedir(dir);
    return 0;
}

int main(int argc, char **argv)
{
    char *fuse_argv[] = {argv[0], "-f", "-o", "ro", NULL, NULL};
    if (argc != 5) {
        fprintf(stderr, "usage: stallfs SOURCE STALLED LOG MOUNTPOINT\n");
        return 2;
    }
    stalled = argv[2];
    log_fd = open(argv[3], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_fd < 0 || load(argv[1]) != 0) {
        perror("stallfs");
        return 1;
    }
    fuse_argv[4] = argv[4];
    return fuse_main(5, fuse_argv, &operations, NULL);
}
