// tests/fuzz/template_target.cpp
// Template files: the input is written as a template of a content folder
// whose other templates and resources are the bundled ones, read through
// the template cache, copied once and the copy thrown away. Each input gets
// a fresh engine, so cached prototypes never pile up.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/reflect.h"
#include "engine/core/testing/harness.h"
#include "engine/io/asset_store.h"
#include "engine/io/content.h"
#include "engine/io/object_builder.h"
#include "engine/io/scene_loader.h"
#include "tests/fuzz/fuzz_target.h"

const char* const kFuzzKind = "template";

namespace {
namespace fs = std::filesystem;

// A content folder: templates/<each bundled folder> and resources link to
// the bundled content; templates/fuzz/ holds the input.
std::string MakeContent() {
    std::string bundled = rs::Content::Root();
    std::string t = (fs::temp_directory_path() / "railshot-fuzz-content-XXXXXX").string();
    if (!::mkdtemp(t.data())) FuzzFinding("cannot make a temporary folder");
    fs::create_directories(t + "/templates/fuzz");
    std::error_code ec;
    for (auto& e : fs::directory_iterator(bundled + "/templates", ec))
        if (e.is_directory()) fs::create_directory_symlink(fs::absolute(e.path()), t + "/templates/" + e.path().filename().string());
    fs::create_directory_symlink(fs::absolute(bundled + "/resources"), t + "/resources", ec);
    rs::Content::SetRoot(t);
    return t;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the life of the process: the clean-up at exit still needs it.
    static const std::string& root = *new std::string(MakeContent());
    static const bool cleanup = std::atexit([] {
        std::error_code ec;
        fs::remove_all(root, ec);
    }) == 0;
    (void)cleanup;
    {
        std::ofstream out(root + "/templates/fuzz/input.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::unique_ptr<rs::Harness> h = MakeLoaderHarness();
    LoadOrRefuse([&] {
        rs::GameObject& proto = rs::TemplateCache::Current().Get("fuzz/input");
        rs::GameObject& copy = rs::ObjectBuilder::CloneDetached(h->scene(), proto, nullptr);
        h->scene().DestroyImmediate(copy);
    });
    return 0;
}
