// tests/fuzz/targets.cpp
// Shared set-up of the targets: one engine for the whole process, on the
// fixed clock, with the log kept off the console.
#include "tests/fuzz/fuzz_target.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/testing/harness.h"
#include "engine/io/asset_store.h"

void FuzzFinding(const char* what) {
    std::fprintf(stderr, "railshot-fuzz: unexpected exception: %s\n", what);
    std::abort();
}

std::unique_ptr<rs::Harness> MakeLoaderHarness() {
    auto h = std::make_unique<rs::Harness>();
    h->engine().System<rs::TemplateCache>();
    h->engine().System<rs::AssetStore>();
    return h;
}
