// tests/fuzz/input_target.cpp
// Input scripts (--input): parsed and checked event by event.
#include <string>

#include "engine/input/input_script.h"
#include "engine/io/content.h"
#include "tests/fuzz/fuzz_target.h"

const char* const kFuzzKind = "input";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    // LoadOrRefuse would pass an InputScriptError on as a finding, so the handlers are written out
    // here: bad JSON and bad scripts are refusals, and any other standard exception is reported.
    try {
        rs::InputScript::Parse(rs::ParseJsonText(text, "fuzz.json"), "fuzz.json");
    } catch (const rs::LoadError&) {
    } catch (const rs::InputScriptError&) {
    } catch (const std::exception& e) {
        FuzzFinding(e.what());
    }
    return 0;
}
