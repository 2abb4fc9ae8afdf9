// tests/fuzz/targets.cpp
// Shared set-up of the targets: one engine for the whole process, on the
// fixed clock, with the log kept off the console.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/fuzz_target.h"

void FuzzFinding(const char* what) {
    std::fprintf(stderr, "railshot-fuzz: unexpected exception: %s\n", what);
    std::abort();
}
