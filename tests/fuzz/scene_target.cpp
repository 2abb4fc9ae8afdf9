// tests/fuzz/scene_target.cpp
// Scene files: parsed, built as a detached tree (templates and assets from
// the bundled content), then thrown away.
#include <string>

#include "engine/core/reflect.h"
#include "engine/core/testing/harness.h"
#include "engine/io/asset_store.h"
#include "engine/io/scene_loader.h"
#include "tests/fuzz/fuzz_target.h"

const char* const kFuzzKind = "scene";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static rs::Harness* h = MakeLoaderHarness().release();
    std::string text(reinterpret_cast<const char*>(data), size);
    LoadOrRefuse([&] {
        rs::GameObject& root = rs::BuildTreeDetached(h->scene(), rs::ParseJsonText(text, "fuzz.json"), "fuzz.json");
        h->scene().DestroyImmediate(root);
    });
    h->log().Clear();
    return 0;
}
