// tests/engine/platform/shared_library_test.cpp
// Libraries opened at run time: a missing library or entry point fails with
// one line naming it; a present one gives working entry points.
#include "engine/core/shared_library.h"

#include <gtest/gtest.h>

#include <string>

namespace rs {
namespace {

using CosFn = double (*)(double);

TEST(SharedLibrary, OpensAndResolvesOrSaysWhatIsMissing) {
    struct Case {
        const char* soname;
        const char* entry;
        const char* error;  // nullptr: both found
    };
    const Case cases[] = {
        {"libm.so.6", "cos", nullptr},
        {"libm.so.6", "no_such_entry_point", "libm.so.6 has no no_such_entry_point"},
        {"libnot-a-railshot-library.so.9", "cos", "cannot load libnot-a-railshot-library.so.9 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.entry);
        SharedLibrary library;
        std::string error;
        CosFn fn = nullptr;
        const bool ok = library.Open(c.soname, error) && library.Resolve(c.entry, fn, error);
        if (!c.error) {
            ASSERT_TRUE(ok) << error;
            EXPECT_TRUE(error.empty());
            EXPECT_DOUBLE_EQ(fn(0.0), 1.0);
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(fn, nullptr);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Nothing resolves from a library that did not open.
        if (!library.open()) {
            fn = [](double) { return 2.0; };
            EXPECT_FALSE(library.Resolve(c.entry, fn, error));
            EXPECT_EQ(fn, nullptr);
        }
    }
}

}  // namespace
}  // namespace rs
