// tests/engine/services/attribution_test.cpp
// The attribution key: where it is read from, which keys are refused, and
// that no key ever shows in a log line or the trace.
#include <gtest/gtest.h>

#include "tests/engine/services/services_fixture.h"

using namespace rs;
using rs::test::ServicesTest;

namespace {
// 26 letters and 6 digits, 32 characters in all. The malformed rows below each break this form in
// one way: length, case, a symbol or a space.
const std::string kGoodKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
// Also 32 characters, but different from kGoodKey, so a test with both keys in place can tell
// which source was used.
const std::string kOtherKey = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
}  // namespace

using AttributionTest = ServicesTest;

TEST_F(AttributionTest, MalformedKeyGivesAWarningAndNoClient) {
    struct Row {
        const char* name;
        std::string key;
        // Chooses the source: true writes attribution.json, false sets the environment variable.
        bool fromFile;
    };
    const std::vector<Row> rows = {
        {"31 characters", kGoodKey.substr(0, 31), false},
        {"33 characters", kGoodKey + "6", false},
        {"lower-case letters", "abcdefghijklmnopqrstuvwxyz012345", false},
        {"a symbol", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234-", false},
        {"a space", "ABCDEFGHIJKLMNOP RSTUVWXYZ012345", false},
        {"lower-case in the file", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234a", true},
        {"not JSON in the file", "{\"key\": \"QWERTYUIOPASDFGHJKLZXCVBNM123456", true},
        {"not a text in the file", "{\"key\": 12345678901234567890123456789012}", true},
    };
    for (const Row& r : rows) {
        // The checks below expect exactly one warning per row. Without clearing, the second row
        // would already count two.
        log_.Clear();
        trace_.clear();
        if (r.fromFile) {
            ::unsetenv("RAILSHOT_ATTRIBUTION_KEY");
            // A text that starts with '{' is the content of the whole file, which allows broken
            // JSON or a number as the key. Other texts are wrapped as the value of "key".
            bool raw = r.key.front() == '{';
            WriteFile("attribution.json", raw ? r.key : "{\"key\": \"" + r.key + "\"}");
        } else {
            ::setenv("RAILSHOT_ATTRIBUTION_KEY", r.key.c_str(), 1);
        }
        Attribution::Client client = Attribution::GetClient(Attribution::ApiKey());
        EXPECT_FALSE(client) << r.name;
        // An empty client must accept the call, so callers need not test it before connecting.
        client.Connect();  // nothing on no client
        EXPECT_EQ(client.connectCount(), 0) << r.name;
        auto warnings = log_.Lines(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << r.name;
        EXPECT_NE(warnings[0].find("malformed"), std::string::npos) << r.name;
        EXPECT_EQ(log_.Lines(LogLevel::Info).size(), 0u) << r.name;
        // Not the key, nor a telling part of it.
        std::string seen = Everything();
        // The whole key is searched for first, then the beginnings of the keys used in the rows.
        // The shorter searches catch a message that quotes part of the input, as a JSON parser's
        // error text can.
        EXPECT_EQ(seen.find(r.key), std::string::npos) << r.name;
        EXPECT_EQ(seen.find("ABCDEFGH"), std::string::npos) << r.name;
        EXPECT_EQ(seen.find("QWERTY"), std::string::npos) << r.name;
        // Leaves no file behind, so the next row sees just the key it sets up itself.
        std::filesystem::remove(dir_ / "attribution.json");
    }
}

TEST_F(AttributionTest, MissingKeyGivesAWarningAndNoClient) {
    // The fixture has cleared the variable and made an empty folder, so neither source has a key.
    Attribution::Key key = Attribution::ApiKey();
    EXPECT_EQ(key.state(), Attribution::Key::State::Missing);
    EXPECT_FALSE(Attribution::GetClient(key));
    auto warnings = log_.Lines(LogLevel::Warning);
    // One warning for ApiKey and GetClient together: the missing key must not be reported by both.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no API key"), std::string::npos);
}

TEST_F(AttributionTest, ValidKeyConnectsWithoutShowingIt) {
    // Both sources hold a well-formed key, so the result shows which one wins and not merely which
    // one is usable.
    WriteFile("attribution.json", "{\"key\": \"" + kOtherKey + "\"}");
    ::setenv("RAILSHOT_ATTRIBUTION_KEY", kGoodKey.c_str(), 1);

    // The environment setting comes before the file.
    Attribution::Key key = Attribution::ApiKey();
    ASSERT_TRUE(key.valid());
    EXPECT_EQ(key.secret(), kGoodKey);
    EXPECT_EQ(key.source(), "RAILSHOT_ATTRIBUTION_KEY");

    Attribution::Client client = Attribution::GetClient(key);
    ASSERT_TRUE(client);
    client.Connect();
    // Each start and each resume asks again: the same client connects again.
    Attribution::GetClient(Attribution::ApiKey()).Connect();
    // The second Connect went through another handle, yet this one counts it: handles got with the
    // same key share one client.
    EXPECT_EQ(client.connectCount(), 2);
    EXPECT_EQ(log_.Count("Attribution: client connected (key from RAILSHOT_ATTRIBUTION_KEY)"), 2);
    EXPECT_TRUE(log_.Lines(LogLevel::Warning).empty());

    // Without the setting, the file's key.
    ::unsetenv("RAILSHOT_ATTRIBUTION_KEY");
    Attribution::Client fromFile = Attribution::GetClient(Attribution::ApiKey());
    ASSERT_TRUE(fromFile);
    fromFile.Connect();
    // Starts at 1 although two connections were made before, because the file's key leads to a
    // client with its own count.
    EXPECT_EQ(fromFile.connectCount(), 1);
    EXPECT_TRUE(log_.Contains("Attribution: client connected (key from attribution.json)"));

    // Taken at the end, when both keys have been read and used, so the text covers the log lines
    // of both connections.
    std::string seen = Everything();
    EXPECT_EQ(seen.find(kGoodKey), std::string::npos);
    EXPECT_EQ(seen.find(kOtherKey), std::string::npos);
}

TEST_F(AttributionTest, ABackendReceivesTheKeyToSend) {
    struct Fake : Attribution::Backend {
        std::string* sent;
        explicit Fake(std::string* s) : sent(s) {}
        // Copies the secret out into the test's own string, the one place where the full key is
        // meant to arrive.
        void Connect(const Attribution::Key& key) override { *sent = key.secret(); }
    };
    std::string sent;
    Attribution::SetBackend(std::make_unique<Fake>(&sent));
    ::setenv("RAILSHOT_ATTRIBUTION_KEY", kGoodKey.c_str(), 1);
    Attribution::GetClient(Attribution::ApiKey()).Connect();
    EXPECT_EQ(sent, kGoodKey);
}
