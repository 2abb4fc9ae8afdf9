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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The kind of file the target reads ("scene", "template", "asset",
// "input", "prefs"): the driver shapes its structural mutations by it.
extern const char* const kFuzzKind;

// Reports an exception the target should never see, then aborts so that
// the driver (or libFuzzer) records the input.
[[noreturn]] void FuzzFinding(const char* what);
