// tests/fuzz/fuzz_target.h
// What each fuzz target provides. A target is one function in the shape
// libFuzzer calls (LLVMFuzzerTestOneInput), so the same file links with
// clang's -fsanitize=fuzzer or with the seeded driver of driver.cpp.
//
// A target returns normally for every input: a sound load, or a refusal
// through the loader's own errors (LoadError, FieldError, InputScriptError).
// Anything else (another exception, a crash, a sanitizer report, a hang) is
// a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/core/reflect.h"
#include "engine/io/scene_loader.h"

namespace rs {
class Harness;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The kind of file the target reads ("scene", "template", "asset",
// "input", "prefs"): the driver shapes its structural mutations by it.
extern const char* const kFuzzKind;

// Reports an exception the target should never see, then aborts so that
// the driver (or libFuzzer) records the input.
[[noreturn]] void FuzzFinding(const char* what);

// A fresh engine on the fixed clock with the template cache and the asset
// store that the loaders read from the bundled content.
std::unique_ptr<rs::Harness> MakeLoaderHarness();

// Runs one input's load: a refusal through the loader's own errors is a
// sound run; any other exception is a finding.
template <class Load>
void LoadOrRefuse(Load&& load) {
    try {
        load();
    } catch (const rs::LoadError&) {
    } catch (const rs::FieldError&) {
    } catch (const std::exception& e) {
        FuzzFinding(e.what());
    }
}
