/* Preloaded into the program under measurement (LD_PRELOAD), it watches from
 * outside without changing the program:
 *  - every picture sent to the X server (XPutImage / XShmPutImage, which Mesa's
 *    software OpenGL uses to show a frame), timestamped on the monotonic clock;
 *  - heap allocations (malloc, calloc, realloc, aligned forms) between two
 *    frame numbers: all of them, and those called for directly by the program's
 *    own executable (the game with raylib and GLFW linked in);
 *  - with QUINDLE_SHIM_PROBE_ROW=Y, where the blue square starts on row Y of
 *    each frame (its leftmost column there, -1 if it is not on that row), to
 *    time when a key's effect reaches the screen.
 * At exit it writes "frames N", "allocs_window ALL OWN F0 F1" and one
 * "frame_ns T X" line per frame (X the probed column, or -1) to the file named
 * by QUINDLE_SHIM_OUT. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <link.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define MAX_FRAMES 20000

extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);
extern void *__libc_memalign(size_t, size_t);

static long long frameTimes[MAX_FRAMES];
static int frameSquareX[MAX_FRAMES];
static int probeRow = -1; /* QUINDLE_SHIM_PROBE_ROW */
static atomic_long frames;
static atomic_long allocsInWindow;
static atomic_long ownAllocsInWindow;
static uintptr_t programStart, programEnd; /* the executable's loaded segments */
static long windowStart = 300; /* allocations are counted from this frame... */
static long windowEnd = 900;   /* ...up to this one */

static long long nowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void countAlloc(void *caller)
{
    long frame = atomic_load(&frames);
    if (frame >= windowStart && frame < windowEnd) {
        atomic_fetch_add(&allocsInWindow, 1);
        if ((uintptr_t)caller >= programStart && (uintptr_t)caller < programEnd)
            atomic_fetch_add(&ownAllocsInWindow, 1);
    }
}

#define COUNT_ALLOC() countAlloc(__builtin_extract_return_addr(__builtin_return_address(0)))

/* The real function: GLFW loads libX11 and libXext privately (dlopen), so
 * RTLD_NEXT may not see them; then ask the loaded library itself. */
static void *realFunction(const char *name, const char *library)
{
    void *function = dlsym(RTLD_NEXT, name);
    if (function == NULL) {
        void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
        if (handle != NULL)
            function = dlsym(handle, name);
    }
    if (function == NULL)
        abort();
    return function;
}

/* The leftmost column of the game's blue square (0, 121, 241) on the probed
 * row of a 32-bit picture, or -1. */
static int squareColumn(const XImage *image)
{
    if (probeRow < 0 || probeRow >= image->height || image->bits_per_pixel != 32)
        return -1;
    const uint32_t *row = (const uint32_t *)(image->data + (long)probeRow * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x)
        if ((row[x] & 0xFFFFFF) == 0x0079F1)
            return x;
    return -1;
}

/* Only whole pictures of the window count as frames, not cursor images. */
static void frameShown(const XImage *image, unsigned int width, unsigned int height)
{
    if (width * height < 640 * 360)
        return;
    long long now = nowNs();
    long frame = atomic_fetch_add(&frames, 1);
    if (frame < MAX_FRAMES) {
        frameTimes[frame] = now;
        frameSquareX[frame] = squareColumn(image);
    }
}

void *malloc(size_t size)
{
    COUNT_ALLOC();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    COUNT_ALLOC();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    COUNT_ALLOC();
    return __libc_realloc(pointer, size);
}

void *memalign(size_t alignment, size_t size)
{
    COUNT_ALLOC();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **result, size_t alignment, size_t size)
{
    COUNT_ALLOC();
    *result = __libc_memalign(alignment, size);
    return *result != NULL ? 0 : 12; /* ENOMEM */
}

void *aligned_alloc(size_t alignment, size_t size)
{
    COUNT_ALLOC();
    return __libc_memalign(alignment, size);
}

int XPutImage(Display *display, Drawable d, GC gc, XImage *image, int srcX, int srcY, int dstX,
              int dstY, unsigned int width, unsigned int height)
{
    static int (*real)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                       unsigned int);
    if (real == NULL)
        real = realFunction("XPutImage", "libX11.so.6");
    int result = real(display, d, gc, image, srcX, srcY, dstX, dstY, width, height);
    frameShown(image, width, height);
    return result;
}

Bool XShmPutImage(Display *display, Drawable d, GC gc, XImage *image, int srcX, int srcY,
                  int dstX, int dstY, unsigned int width, unsigned int height, Bool sendEvent)
{
    static Bool (*real)(Display *, Drawable, GC, XImage *, int, int, int, int, unsigned int,
                        unsigned int, Bool);
    if (real == NULL)
        real = realFunction("XShmPutImage", "libXext.so.6");
    Bool result = real(display, d, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
    frameShown(image, width, height);
    return result;
}

/* The first object dl_iterate_phdr reports is the executable. */
static int findProgram(struct dl_phdr_info *info, size_t size, void *data)
{
    (void)size;
    (void)data;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) *segment = &info->dlpi_phdr[i];
        if (segment->p_type != PT_LOAD)
            continue;
        uintptr_t from = info->dlpi_addr + segment->p_vaddr;
        uintptr_t to = from + segment->p_memsz;
        if (programStart == 0 || from < programStart)
            programStart = from;
        if (to > programEnd)
            programEnd = to;
    }
    return 1;
}

__attribute__((constructor)) static void start(void)
{
    dl_iterate_phdr(findProgram, NULL);
    const char *from = getenv("QUINDLE_SHIM_ALLOCS_FROM");
    const char *to = getenv("QUINDLE_SHIM_ALLOCS_TO");
    if (from != NULL)
        windowStart = atol(from);
    if (to != NULL)
        windowEnd = atol(to);
    const char *row = getenv("QUINDLE_SHIM_PROBE_ROW");
    if (row != NULL)
        probeRow = atoi(row);
}

__attribute__((destructor)) static void finish(void)
{
    const char *path = getenv("QUINDLE_SHIM_OUT");
    if (path == NULL)
        return;
    FILE *out = fopen(path, "w");
    if (out == NULL)
        return;
    long count = atomic_load(&frames);
    fprintf(out, "frames %ld\n", count);
    fprintf(out, "allocs_window %ld %ld %ld %ld\n", atomic_load(&allocsInWindow),
            atomic_load(&ownAllocsInWindow), windowStart, windowEnd);
    for (long i = 0; i < count && i < MAX_FRAMES; ++i)
        fprintf(out, "frame_ns %lld %d\n", frameTimes[i], frameSquareX[i]);
    fclose(out);
}
