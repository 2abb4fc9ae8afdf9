// tests/fuzz/asset_target.cpp
// Asset files (content/resources): read into a registered asset type.
#include <string>

#include "engine/core/reflect.h"
#include "engine/core/testing/harness.h"
#include "engine/io/asset_store.h"
#include "engine/io/scene_loader.h"
#include "tests/fuzz/fuzz_target.h"

const char* const kFuzzKind = "asset";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One engine is built on the first call and serves every later input; release() gives up
    // ownership, so it is never destroyed.
    static rs::Harness* h = MakeLoaderHarness().release();
    std::string text(reinterpret_cast<const char*>(data), size);
    LoadOrRefuse([&] {
        rs::AssetStore::Current().Read(rs::ParseJsonText(text, "fuzz.json"), "fuzz", "fuzz.json");
    });
    // Emptied after each input, or messages would pile up in the shared engine.
    h->log().Clear();
    return 0;
}
