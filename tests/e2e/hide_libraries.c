// tests/e2e/hide_libraries.c
// Preloaded into the railshot command by libraries_test.py: dlopen fails for
// every library named in RAILSHOT_HIDE_LIBRARIES (a colon-separated list of
// file names), as on a machine without them; every other call goes through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

static int Hidden(const char* file) {
    const char* list = getenv("RAILSHOT_HIDE_LIBRARIES");
    if (!file || !list) return 0;
    const char* base = strrchr(file, '/');
    base = base ? base + 1 : file;
    size_t n = strlen(base);
    for (const char* p = list; *p;) {
        const char* end = strchr(p, ':');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (len == n && strncmp(p, base, n) == 0) return 1;
        p += len + (end ? 1 : 0);
    }
    return 0;
}

void* dlopen(const char* file, int mode) {
    void* (*real)(const char*, int) = NULL;
    void* next = dlsym(RTLD_NEXT, "dlopen");
    memcpy(&real, &next, sizeof next);
    // A name no system has, so that dlerror() says what a missing one would.
    if (Hidden(file)) return real("libhidden-by-the-test.so", mode);
    return real(file, mode);
}
