// tests/engine/anim/controller_test.cpp
// Animation controller files: states as plain names or objects (clips
// default to the state's own name), triggers, motion names, name checks,
// and the name hash.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/reflect_json.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {

// Every lookup throws FieldError instead of returning null, so a controller field that tried to
// resolve an object, template or asset would fail the load at once. Read can therefore only load
// files that need none of these.
struct NoRefs : LoadContext {
    GameObject* ResolveObject(const std::string&) override { throw FieldError("no objects here"); }
    GameObject* LoadTemplate(const std::string&) override { throw FieldError("no templates here"); }
    std::shared_ptr<Asset> LoadAsset(const std::string&) override { throw FieldError("no assets here"); }
};

// Reads the fields of a controller file the way the asset store does.
std::shared_ptr<AnimatorController> Read(const Json& j) {
    // A FieldError thrown while the fields are read passes straight through to the caller, which
    // the refusal test relies on to see its place.
    auto c = std::make_shared<AnimatorController>();
    NoRefs ctx;
    // The registry result is dereferenced unchecked, so the type must be registered under exactly
    // this name before a test calls Read.
    detail::LoadRecordFields(*TypeRegistry::Get().Find("AnimatorController"), detail::ToVoid(c.get()), j,
                             ctx);
    // Runs after the fields are filled in, so it sees the complete lists of states and triggers.
    c->OnLoaded();
    return c;
}

}  // namespace

TEST(AnimatorController, ReadsStatesAsNamesOrObjects) {
    // File order gives the indices used below: Panel In is 0, Idle 1, Shoot 2 and Silent 3. A
    // state inserted before the end shifts them.
    auto c = Read(Json::parse(R"({
        "defaultState": "Idle", "model": "Body", "exitTransition": 0.25,
        "states": [
            "Panel In",
            {"name": "Idle", "length": 2, "motion": "Sway", "amplitude": 3},
            {"name": "Shoot", "length": 0.3, "loop": false, "next": "Idle", "clips": ["Shoot", "Flash"],
             "motion": "Recoil", "amplitude": 0.05, "speed": 2},
            {"name": "Silent", "clips": []}
        ],
        "triggers": [{"name": "Reload", "state": "Shoot", "transition": 0.2}, {"name": "Cancel", "state": "Idle"}]
    })"));
    ASSERT_EQ(c->states.size(), 4u);
    struct Row {
        const char* state;
        float length;
        bool loop;
        std::vector<std::string> clips;
        ProceduralMotion motion;
    };
    // Fields left out read as length 1, looping, no motion and the state's own name as its one
    // clip. Silent shows that an explicit empty clip list stays empty and does not get that
    // default.
    const Row rows[] = {
        {"Panel In", 1, true, {"Panel In"}, ProceduralMotion::None},
        {"Idle", 2, true, {"Idle"}, ProceduralMotion::Sway},
        {"Shoot", 0.3f, false, {"Shoot", "Flash"}, ProceduralMotion::Recoil},
        {"Silent", 1, true, {}, ProceduralMotion::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        int i = c->FindState(row.state);
        // Stops the test here, because -1 cast to size_t would index far outside the list.
        ASSERT_GE(i, 0);
        const AnimatorState& s = c->states[size_t(i)];
        EXPECT_FLOAT_EQ(s.length, row.length);
        EXPECT_EQ(s.loop, row.loop);
        EXPECT_EQ(s.clips, row.clips);
        EXPECT_EQ(s.motion, row.motion);
        EXPECT_EQ(c->clipInfos(i).size(), row.clips.size());
        EXPECT_EQ(c->FindStateByHash(Animator::StringToHash(row.state)), i);
    }
    // Idle is deliberately not the first state: an index of 0 could also come from the fallback
    // for an unknown name.
    EXPECT_EQ(c->defaultStateIndex(), 1);
    EXPECT_EQ(c->nextStateIndex(2), 1);
    EXPECT_EQ(c->model, "Body");
    EXPECT_FLOAT_EQ(c->exitTransition, 0.25f);
    ASSERT_EQ(c->triggers.size(), 2u);
    EXPECT_EQ(c->triggerStateIndex(0), 2);
    EXPECT_FLOAT_EQ(c->triggers[0].transition, 0.2f);
    // Cancel gives no transition, so this is the default, while Reload keeps its own 0.2.
    EXPECT_FLOAT_EQ(c->triggers[1].transition, 0.1f);
    // Shoot has two clips that share the weight equally: 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(c->clipInfos(2)[0].weight, 0.5f);
}

TEST(AnimatorController, UnknownStateNamesAreReportedOnLoad) {
    // Must exist before Read, since the warnings are logged during the load.
    LogCapture log;
    auto c = Read(Json::parse(R"({"defaultState": "Nope", "states": [{"name": "A", "next": "Gone"}],
                                  "triggers": [{"name": "T", "state": "Missing"}]})"));
    auto warnings = log.Lines(LogLevel::Warning);
    // Guards the indexing below, which also fixes the order: default state, then a state's next,
    // then a trigger's target.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("\"Nope\""), std::string::npos);
    EXPECT_NE(warnings[1].find("\"Gone\""), std::string::npos);
    EXPECT_NE(warnings[2].find("\"Missing\""), std::string::npos);
    EXPECT_EQ(c->defaultStateIndex(), 0);  // falls back to the first state
    // A trigger gets no fallback: its unknown target stays -1, unlike the default state above.
    EXPECT_EQ(c->triggerStateIndex(0), -1);
}

TEST(AnimatorController, BadFieldsAreRefusedWithTheirPlace) {
    struct Row {
        const char* json;
        const char* where;
    };
    const Row rows[] = {
        {R"({"states": [{"name": "A", "motion": "Wobble"}]})", "states[0].motion"},
        {R"({"states": [3]})", "states[0]"},
        {R"({"triggers": [{"name": "T", "state": 5}]})", "triggers[0].state"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        try {
            Read(Json::parse(row.json));
            // Reached only if Read returns normally; an exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.where(), row.where);
        }
    }
}

TEST(AnimatorController, NameHashIsCrc32) {
    EXPECT_EQ(Animator::StringToHash("Idle"), 2081823275);
    // The 32-bit checksum is returned as a signed int, so one with its top bit set is negative:
    // 4141766832 - 4294967296 = -153200464.
    EXPECT_EQ(Animator::StringToHash("StageComplete"), -153200464);
    EXPECT_EQ(Animator::StringToHash("Base Layer.Idle"), 1432961145);
    EXPECT_EQ(Animator::StringToHash(""), 0);
}
