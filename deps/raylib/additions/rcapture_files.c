// rcapture_files: the files captures are saved in.
//
// A capture file never replaces anything: its name is the first free one from the counter on,
// and a name taken meanwhile, or a link planted under it, is skipped. It is never seen empty or
// half written: on Linux it is written unnamed (O_TMPFILE) and then linked under its name,
// which fails rather than replace; elsewhere it is created exclusively and written at once. A
// GIF grows by inserting before its trailer, so that it is a whole GIF at every moment.
//
// In the browser, files written would stay in the page's memory: each is offered to the player
// as a download, under the same name, once it is closed (the page does that: rcapture_web.c).

#define _GNU_SOURCE // O_TMPFILE, linkat()

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rcapture.h"

#if defined(PLATFORM_WEB)

#include <emscripten/emscripten.h>

// Files are made in the browser's capture worker: the page, which can offer a download, is handed
// the bytes (rcapture_web.c)
static void Download(const char *name, const unsigned char *data, long long size)
{
    EM_ASM(
        {
            var bytes = HEAPU8.slice($1, $1 + $2);
            postMessage({"download" : UTF8ToString($0), "bytes" : bytes}, [bytes.buffer]);
        },
        name, data, (int)size);
}

// Downloads need no free name: numbered from 000 on each page load
bool CreateCaptureFile(CaptureFile *file, const char *pattern, const char *folder, int *number,
                       const void *data, size_t size, bool keepOpen)
{
    (void)folder;
    // The name only, without the folder
    const char *name = strrchr(pattern, '/');
    snprintf(file->path, sizeof(file->path), (name != NULL) ? name + 1 : pattern, *number);
    file->fd = -1;
    file->memory = NULL;
    file->size = (long long)size;
    if (data == NULL) {
        errno = ENOMEM;
        return false;
    }
    (*number)++;
    if (!keepOpen) {
        Download(file->path, data, file->size);
        return true;
    }
    file->memory = malloc(size);
    if (file->memory == NULL) return false;
    memcpy(file->memory, data, size);
    return true;
}

bool InsertBeforeTrailer(CaptureFile *file, const void *data, size_t size)
{
    unsigned char *grown = realloc(file->memory, (size_t)file->size + size);
    if (grown == NULL) return false;
    grown[file->size + (long long)size - 1] = grown[file->size - 1];
    memcpy(grown + file->size - 1, data, size);
    file->memory = grown;
    file->size += (long long)size;
    return true;
}

bool CloseCaptureFile(CaptureFile *file)
{
    Download(file->path, file->memory, file->size);
    free(file->memory);
    file->memory = NULL;
    return true;
}

#else

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
// msvcrt's fopen() ignores the "x" (exclusive) mode: _open() with _O_EXCL creates new
#define OpenNew(path)                                                                              \
    _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE)
#define CloseFile _close
#define RemoveFile _unlink
#define Truncate _chsize_s
#else
#include <unistd.h>
#define OpenNew(path) open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)
#define CloseFile close
#define RemoveFile unlink
#define Truncate ftruncate
#endif

// The name for number; false (ENAMETOOLONG) when it does not fit
static bool NameFile(CaptureFile *file, const char *pattern, const char *folder, int number)
{
    if (snprintf(file->path, sizeof(file->path), pattern, folder, number) < (int)sizeof(file->path))
        return true;
    errno = ENAMETOOLONG;
    return false;
}

// Write all of data at offset; false with errno
static bool WriteAt(int fd, long long offset, const unsigned char *data, size_t size)
{
    while (size > 0) {
#if defined(_WIN32)
        unsigned int chunk = (size > 0x40000000) ? 0x40000000 : (unsigned int)size;
        long long count = (_lseeki64(fd, offset, SEEK_SET) < 0) ? -1 : _write(fd, data, chunk);
#else
        long long count = pwrite(fd, data, size, (off_t)offset);
#endif
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            if (count == 0) errno = EIO;
            return false;
        }
        data += count;
        size -= (size_t)count;
        offset += count;
    }
    return true;
}

// Create the first free name from *number on, exclusively, and write data into it
static bool CreateExclusively(CaptureFile *file, const char *pattern, const char *folder,
                              int *number, const void *data, size_t size)
{
    for (;;) {
        if (!NameFile(file, pattern, folder, *number)) return false;
        // O_EXCL: fails on any existing name, a dangling symbolic link included
        file->fd = OpenNew(file->path);
        if (file->fd >= 0) break;
        if (errno != EEXIST) return false;
        (*number)++;
    }
    (*number)++;
    if (WriteAt(file->fd, 0, data, size)) return true;

    int error = errno;
    CloseFile(file->fd);
    RemoveFile(file->path);
    file->fd = -1;
    errno = error;
    return false;
}

#if defined(O_TMPFILE)
// Write data into a file without a name, then give it the first free name from *number on:
// linkat() fails rather than replace anything, links included
static bool CreateWhole(CaptureFile *file, const char *pattern, const char *folder, int *number,
                        const void *data, size_t size)
{
    if (!NameFile(file, pattern, folder, *number)) return false;
    int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Not every file system has files without a name
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
        return CreateExclusively(file, pattern, folder, number, data, size);
    if (fd < 0) return false;
    if (!WriteAt(fd, 0, data, size)) {
        int error = errno;
        close(fd);
        errno = error;
        return false;
    }

    char unnamed[64];
    snprintf(unnamed, sizeof(unnamed), "/proc/self/fd/%d", fd);
    for (;;) {
        if (!NameFile(file, pattern, folder, *number)) {
            int error = errno;
            close(fd);
            errno = error;
            return false;
        }
        if (linkat(AT_FDCWD, unnamed, AT_FDCWD, file->path, AT_SYMLINK_FOLLOW) == 0) break;
        if (errno != EEXIST) {
            // No /proc, or no links on this file system
            close(fd);
            return CreateExclusively(file, pattern, folder, number, data, size);
        }
        (*number)++;
    }
    (*number)++;
    file->fd = fd;
    return true;
}
#else
#define CreateWhole CreateExclusively
#endif

bool CreateCaptureFile(CaptureFile *file, const char *pattern, const char *folder, int *number,
                       const void *data, size_t size, bool keepOpen)
{
    file->memory = NULL;
    file->size = (long long)size;
    if (data == NULL) {
        NameFile(file, pattern, folder, *number);
        errno = ENOMEM;
        return false;
    }
    if (!CreateWhole(file, pattern, folder, number, data, size)) return false;
    return keepOpen || CloseCaptureFile(file);
}

// The new bytes behind the trailer first, with a new trailer after them, and the first of them
// over the old trailer last: a one-byte write that makes them part of the GIF all at once
bool InsertBeforeTrailer(CaptureFile *file, const void *data, size_t size)
{
    if (size == 0) return true;
    const unsigned char *bytes = data;
    const long long trailerAt = file->size - 1;
    const unsigned char trailer = GIF_TRAILER;
    if (!WriteAt(file->fd, trailerAt + 1, bytes + 1, size - 1) ||
        !WriteAt(file->fd, trailerAt + (long long)size, &trailer, 1) ||
        !WriteAt(file->fd, trailerAt, bytes, 1)) {
        int error = errno;
        // What got behind the trailer is no part of the GIF; cut off, the file is as it was
        int cut = Truncate(file->fd, file->size);
        (void)cut;
        errno = error;
        return false;
    }
    file->size += (long long)size;
    return true;
}

bool CloseCaptureFile(CaptureFile *file)
{
    int result = CloseFile(file->fd);
    file->fd = -1;
    return result == 0;
}

#endif
