// tests/engine/io/loader_test.cpp
// Scene files: every field kind read from a file (and its default when the
// file leaves it out), object settings, and each class of bad file refused
// with file, object path and field. Bad files are a table: add a row.
#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "engine/io/scene_loader.h"
#include "tests/engine/io/io_types.h"

using namespace rs;
using namespace iotest;

namespace {

// Loads scene trees from fixture files and from text inside the tests, then checks the objects
// they become or the exact error that refuses them. The fixture sets the Content root first, since
// templates and assets named in a scene are looked up below it. Loading has two steps that the
// tests keep apart: a tree is built detached from the scene, and only attaching it wakes its
// components. The table of bad files drives one test that also checks that a refused tree leaves
// no objects in the scene.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { Content::SetRoot(std::string(RAILSHOT_TEST_FIXTURES) + "/io"); }
    void TearDown() override { Content::SetRoot(""); }
    Harness h;
};

// Gives the path on disk below the same folder that SetUp makes the Content root, so error
// messages can show it as "content/..." instead.
std::string Fixture(const std::string& name) { return std::string(RAILSHOT_TEST_FIXTURES) + "/io/" + name; }

TEST_F(LoaderTest, ReadsEveryFieldKind) {
    GameObject& root = LoadIntoScene(h.scene(), Fixture("scenes/kinds.json"));
    // A is inactive, as checked further down, and a path still finds it and the child below it.
    GameObject* a = h.scene().FindByPath("Kinds/A");
    GameObject* b = h.scene().FindByPath("Kinds/A/B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    auto* k = root.GetComponent<IoKinds>();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->count, 7);
    EXPECT_FLOAT_EQ(k->ratio, 0.25f);
    EXPECT_TRUE(k->flag);
    EXPECT_EQ(k->label, "hello");
    EXPECT_EQ(k->mode, IoMode::Fast);
    EXPECT_EQ(k->modeByNumber, IoMode::Fast);
    EXPECT_EQ(k->v2, Vec2(1, 2));
    EXPECT_EQ(k->v3, Vec3(1, 2, 3));
    EXPECT_EQ(k->v4, Vec4(1, 2, 3, 4));
    EXPECT_EQ(k->tint, (Color{0.5f, 0.25f, 1, 0.5f}));
    EXPECT_FLOAT_EQ(k->hex.r, 1);
    // The alpha comes from one byte scaled to the range 0 to 1: 128 / 255 is about 0.502.
    EXPECT_NEAR(k->hex.a, 128 / 255.0f, 1e-6);
    // The turn is stored as a quaternion, so the angle is worked out again from it and matches
    // only within rounding.
    EXPECT_NEAR(EulerAngles(k->turn).y, 90, 1e-3);
    EXPECT_EQ(k->numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(k->targets.size(), 2u);
    // References are checked by address: they must lead to the very objects made by this load, not
    // to equal ones.
    EXPECT_EQ(k->targets[0].get(), &a->transform());
    EXPECT_EQ(k->targets[1].get(), &b->transform());
    ASSERT_EQ(k->guns.size(), 2u);
    EXPECT_EQ(k->guns[0].kind, IoMode::Fast);
    EXPECT_FLOAT_EQ(k->guns[0].rate, 0.4f);
    // A template field refers to the cache's own object and not to an instance in the scene, so
    // the same address is expected in the record and in the prefab field.
    GameObject& box = TemplateCache::Current().Get("parts/Box");
    EXPECT_EQ(k->guns[0].prefab.get(), &box);
    EXPECT_EQ(k->guns[1].kind, IoMode::Slow);  // record defaults stay
    EXPECT_FLOAT_EQ(k->guns[1].rate, 2);
    EXPECT_EQ(k->object.get(), b);
    EXPECT_EQ(k->place.get(), &a->transform());
    // A reference to a component type leads to the component on the object that was named, here
    // the root's own IoTarget.
    EXPECT_EQ(k->target.get(), root.GetComponent<IoTarget>());
    EXPECT_EQ(k->self.get(), k);
    EXPECT_EQ(k->prefab.get(), &box);
    // The field points at an object inside the template, which the path below the template's root
    // selects.
    EXPECT_EQ(k->prefabChild.get(), &box.transform().Find("Lid")->gameObject());
    ASSERT_NE(k->tuning, nullptr);
    EXPECT_FLOAT_EQ(k->tuning->speed, 2.5f);

    ASSERT_EQ(k->onHit.calls.size(), 3u);
    // Three calls have three separate effects: Add puts 5 onto a counter that started at 0, Take
    // receives the transform of A, and Ping runs once on B. B is inactive through its parent and
    // is still called.
    k->onHit.Invoke();
    EXPECT_EQ(k->added, 5);
    EXPECT_EQ(k->taken.get(), &a->transform());
    EXPECT_EQ(b->GetComponent<IoTarget>()->pings, 1);

    // Object settings.
    EXPECT_EQ(root.tag(), "Level");
    EXPECT_EQ(root.layer(), 3);
    EXPECT_EQ(root.transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(root.transform().localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(root.transform().localScale(), Vec3(2, 2, 2));
    EXPECT_FALSE(a->activeSelf());
    // B is not switched off itself; it counts as inactive because its parent A is. The next test
    // checks that its own flag is true.
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_FALSE(root.GetComponent<IoTarget>()->enabled());
    EXPECT_EQ(root.GetComponent<IoTarget>()->label, "root");
}

TEST_F(LoaderTest, FieldsLeftOutKeepTheirDefaults) {
    LoadIntoScene(h.scene(), Fixture("scenes/kinds.json"));
    auto* d = h.scene().FindByPath("Kinds/Defaults")->GetComponent<IoKinds>();
    ASSERT_NE(d, nullptr);
    // Every field saves as a default-made component's does.
    IoKinds fresh;
    PathSaveContext ctx;
    // Goes through the registered fields instead of naming members, so a field added to the
    // registration is covered without a change here. Both components pass through the same cast to
    // Object, because save takes an untyped pointer and relies on that form.
    for (auto& f : d->typeInfo()->fields())
        EXPECT_EQ(f.save(detail::ToVoid<Object>(d), ctx), f.save(detail::ToVoid<Object>(&fresh), ctx))
            << f.name;
    GameObject& b = *h.scene().FindByPath("Kinds/A/B");
    // B has an IoTarget whose label is left out in the file, so the initial "none" has to survive
    // the load.
    EXPECT_EQ(b.GetComponent<IoTarget>()->label, "none");
    EXPECT_EQ(b.tag(), "Untagged");
    EXPECT_TRUE(b.activeSelf());
}

TEST_F(LoaderTest, NothingWakesUntilTheWholeFileIsRead) {
    // The counter is static and shared by all tests in the process, so it must be reset before
    // anything is counted.
    IoTarget::awakes = 0;
    GameObject& root = LoadTreeDetached(h.scene(), Fixture("scenes/first.json"));
    EXPECT_EQ(IoTarget::awakes, 0);
    // A detached tree belongs to no scene yet. Attach is the step that gives it one and runs
    // Awake, which is why the count goes from 0 to 1 only after it.
    EXPECT_EQ(root.scene(), nullptr);
    h.scene().Attach(root);
    EXPECT_EQ(IoTarget::awakes, 1);
}

TEST_F(LoaderTest, ComponentFieldsMayGoInsideANestedFieldsObject) {
    // Beside the entry's own keys, inside "fields", or some of each; inside
    // "fields", "type" is the field of that name, not the component's class.
    GameObject& root = BuildTreeDetached(h.scene(), ParseJsonText(R"({"root": {"name": "A", "components": [
        {"type": "IoTyped", "count": 4},
        {"type": "IoTyped", "fields": {"type": "Fast", "count": 3}},
        {"type": "IoTyped", "enabled": false, "count": 2, "fields": {"type": 1}},
        {"type": "IoTyped", "fields": {}}]}})", "typed.json"), "typed.json");
    // The entries share one type on one object, so they can only be told apart by position. The
    // checks rely on the components keeping the order of the file.
    std::vector<IoTyped*> typed = root.GetComponents<IoTyped>();
    ASSERT_EQ(typed.size(), 4u);
    // The expected result for the entry at the same position in the text above.
    struct Want {
        IoMode type;
        int count;
        bool enabled;
    };
    // The third entry mixes both places: enabled and count come from beside "fields", and type
    // comes from inside it as the number 1, which is Fast. The fourth has an empty "fields" and so
    // keeps the defaults Slow and 0.
    const Want want[] = {{IoMode::Slow, 4, true}, {IoMode::Fast, 3, true}, {IoMode::Fast, 2, false}, {IoMode::Slow, 0, true}};
    // The size was asserted to be 4 above, which keeps the index inside the list of expected rows.
    for (size_t i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(typed[i]->type, want[i].type) << i;
        EXPECT_EQ(typed[i]->count, want[i].count) << i;
        EXPECT_EQ(typed[i]->enabled(), want[i].enabled) << i;
    }
}

// One row of the table below: a text with a single mistake and the error it must cause. The rest
// of the text should be valid, because loading stops at the first error and a second mistake could
// hide the intended one.
struct BadCase {
    // Also becomes part of the test's name once other characters are turned into underscores, so
    // two rows must still differ after that change.
    const char* name;
    // Columns in the messages count from 1. In the first row the closing brace after the stray
    // comma is the 23rd character, hence "column 23".
    const char* text;
    const char* message;  // the whole message, or its start when it ends in "..."
};

// Each bad file is refused; the message names the file, the object path and
// the field. Loaded-from-text files are named "bad.json".
const BadCase kBad[] = {
    {"syntax", "{\"root\": {\"name\": \"A\",}}", "bad.json: line 1, column 23: syntax error..."},
    {"syntax on a later line", "{\n  \"root\": {\n    \"name\": \"A\"\n    \"tag\": \"B\"}}",
     "bad.json: line 4, column 9: syntax error while parsing object - unexpected string literal; expected "
     "'}'"},
    {"not a tree", "[1, 2]", "bad.json: expected an object {\"format\": ..., \"root\": {...}}, got a list"},
    {"no root", "{\"format\": \"railshot-scene/1\"}", "bad.json: root: missing..."},
    {"wrong format", "{\"format\": \"other/2\", \"root\": {\"name\": \"A\"}}",
     "bad.json: format: expected \"railshot-scene/1\", got \"other/2\""},
    {"unknown top key", "{\"root\": {\"name\": \"A\"}, \"extra\": 1}", "bad.json: extra: unknown key..."},
    {"no name", "{\"root\": {\"position\": [0, 0, 0]}}",
     "bad.json: root: name: missing: every object has a name"},
    {"name with slash", "{\"root\": {\"name\": \"A/B\"}}", "bad.json: root: name: a name cannot hold '/'..."},
    {"unknown object key", "{\"root\": {\"name\": \"A\", \"colour\": 1}}",
     "bad.json: root: colour: unknown key..."},
    {"wrong object value", "{\"root\": {\"name\": \"A\", \"position\": [1, 2]}}",
     "bad.json: A: position: expected a list of 3 numbers, got a list [1,2]"},
    {"layer out of range", "{\"root\": {\"name\": \"A\", \"layer\": 40}}",
     "bad.json: A: layer: expected a layer from 0 to 31..."},
    {"layer one past the last", "{\"root\": {\"name\": \"A\", \"layer\": 32}}",
     "bad.json: A: layer: expected a layer from 0 to 31, got 32"},
    {"layer one below the first", "{\"root\": {\"name\": \"A\", \"layer\": -1}}",
     "bad.json: A: layer: expected a layer from 0 to 31, got -1"},
    {"child path", "{\"root\": {\"name\": \"A\", \"children\": [{\"name\": \"B\", \"active\": \"yes\"}]}}",
     "bad.json: A/B: active: expected a flag, got a text \"yes\""},
    {"unknown component", "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"Nope\"}]}}",
     "bad.json: A: components[0].type: unknown component type \"Nope\"..."},
    {"component without type", "{\"root\": {\"name\": \"A\", \"components\": [{\"count\": 1}]}}",
     "bad.json: A: components[0].type: missing..."},
    {"unknown field",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoTarget\", \"lable\": \"x\"}]}}",
     "bad.json: A: IoTarget.lable: unknown field (fields of IoTarget: label, link, other)"},
    {"wrong type",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"count\": \"seven\"}]}}",
     "bad.json: A: IoKinds.count: expected a whole number, got a text \"seven\""},
    {"wrong type in a list",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"numbers\": [1, true]}]}}",
     "bad.json: A: IoKinds.numbers[1]: expected a whole number, got a flag true"},
    {"wrong type in a record",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"guns\": [{\"rate\": "
     "\"x\"}]}]}}",
     "bad.json: A: IoKinds.guns[0].rate: expected a number, got a text \"x\""},
    {"unknown record field",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"guns\": [{\"speed\": 1}]}]}}",
     "bad.json: A: IoKinds.guns[0].speed: unknown field of IoGun"},
    {"unknown enum name",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"mode\": \"Quick\"}]}}",
     "bad.json: A: IoKinds.mode: unknown IoMode value \"Quick\" (expected one of: Slow, Fast)"},
    {"broken ref",
     "{\"root\": {\"name\": \"A\", \"children\": [{\"name\": \"B\", \"components\": [{\"type\": \"IoKinds\", "
     "\"object\": {\"ref\": \"C\"}}]}]}}",
     "bad.json: A/B: IoKinds.object: no object at path \"C\" (paths start below the root \"A\"; \".\" is the "
     "root)"},
    {"ref to a missing component",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"self\": {\"ref\": \".\"}}], "
     "\"children\": [{\"name\": \"B\", \"components\": [{\"type\": \"IoKinds\", \"target\": {\"ref\": "
     "\".\"}}]}]}}",
     "bad.json: A/B: IoKinds.target: object 'A' has no IoTarget component"},
    {"bound call to a missing operation",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"onHit\": [{\"target\": "
     "{\"ref\": \".\"}, \"call\": \"Nope\"}]}]}}",
     "bad.json: A: IoKinds.onHit[0].call: object 'A' has no component with the operation Nope"},
    {"bound call with a wrong argument",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"onHit\": [{\"target\": "
     "{\"ref\": \".\"}, \"call\": \"Add\", \"arg\": \"x\"}]}]}}",
     "bad.json: A: IoKinds.onHit[0].arg: operation Add takes int, not a text"},
    {"missing template", "{\"root\": {\"name\": \"A\", \"children\": [{\"template\": \"parts/Nope\"}]}}",
     "bad.json: A/children[0]: template: no template \"parts/Nope\" (content/templates/parts/Nope.json not "
     "found)"},
    {"template name climbing out",
     "{\"root\": {\"name\": \"A\", \"children\": [{\"template\": \"../scenes/first\"}]}}",
     "bad.json: A/children[0]: template: template name \"../scenes/first\" refused: \"..\" is not "
     "allowed..."},
    {"absolute template name", "{\"root\": {\"template\": \"/etc/passwd\"}}",
     "bad.json: root: template: template name \"/etc/passwd\" refused: absolute names are not allowed"},
    {"template field climbing out",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"prefab\": {\"template\": "
     "\"parts/../../x\"}}]}}",
     "bad.json: A: IoKinds.prefab: template name \"parts/../../x\" refused..."},
    {"missing template in a field",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"prefab\": {\"template\": "
     "\"parts/Nope\"}}]}}",
     "bad.json: A: IoKinds.prefab: no template \"parts/Nope\"..."},
    {"missing child of a template",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"prefabChild\": {\"template\": "
     "\"parts/Box\", \"path\": \"Nope\"}}]}}",
     "bad.json: A: IoKinds.prefabChild: template \"parts/Box\" has no object \"Nope\""},
    {"missing asset",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"tuning\": {\"asset\": "
     "\"tuning/Nope\"}}]}}",
     "bad.json: A: IoKinds.tuning: no asset \"tuning/Nope\" (content/resources/tuning/Nope.json not found)"},
    {"asset name climbing out",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"tuning\": {\"asset\": "
     "\"../scenes/first\"}}]}}",
     "bad.json: A: IoKinds.tuning: asset name \"../scenes/first\" refused..."},
    {"bad asset file",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoKinds\", \"tuning\": {\"asset\": "
     "\"tuning/Wrong\"}}]}}",
     "content/resources/tuning/Wrong.json: IoTuning.speed: expected a number, got a text \"fast\" (used by "
     "bad.json: A: "
     "IoKinds.tuning)"},
    {"bad template file", "{\"root\": {\"name\": \"A\", \"children\": [{\"template\": \"parts/Bad\"}]}}",
     "content/templates/parts/Bad.json: Bad: IoTarget.label: expected a text, got a whole number 12 (used by "
     "bad.json: "
     "A/children[0]: template)"},
    {"template containing itself",
     "{\"root\": {\"name\": \"A\", \"children\": [{\"template\": \"parts/Loop\"}]}}",
     "content/templates/parts/Loop.json: Loop/children[0]: template: template \"parts/Loop\" contains itself "
     "(used by "
     "bad.json: A/children[0]: template)"},
    {"fields that are no object",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoTyped\", \"fields\": [1]}]}}",
     "bad.json: A: IoTyped.fields: expected {field: value}, got a list"},
    {"a field beside fields and inside",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoTyped\", \"count\": 1, \"fields\": "
     "{\"count\": 2}}]}}",
     "bad.json: A: IoTyped.count: given twice, beside \"fields\" and inside it"},
    {"unknown field inside fields",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoTyped\", \"fields\": {\"colour\": "
     "1}}]}}",
     "bad.json: A: IoTyped.colour: unknown field (fields of IoTyped: type, count)"},
    {"wrong value of a type field",
     "{\"root\": {\"name\": \"A\", \"components\": [{\"type\": \"IoTyped\", \"fields\": {\"type\": "
     "\"Quick\"}}]}}",
     "bad.json: A: IoTyped.type: unknown IoMode value \"Quick\" (expected one of: Slow, Fast)"},
    {"override without template", "{\"root\": {\"name\": \"A\", \"override\": {}}}",
     "bad.json: root: override: only a template instance has overrides"},
    {"override of a missing object", "{\"root\": {\"template\": \"parts/Box\", \"override\": {\"Top\": {}}}}",
     "bad.json: Box: override.Top: no object at that path in the instance"},
    {"override of a missing component",
     "{\"root\": {\"template\": \"parts/Box\", \"override\": {\"Lid\": {\"IoKinds\": {}}}}}",
     "bad.json: Box/Lid: override.IoKinds: the object has no IoKinds component"},
    {"override of an unknown field",
     "{\"root\": {\"template\": \"parts/Box\", \"override\": {\".\": {\"IoTarget\": {\"colour\": 1}}}}}",
     "bad.json: Box: IoTarget.colour: unknown field..."},
};

// GoogleTest finds this function through the namespace of BadCase, so it must stay beside the
// type. With it a failing case is shown by its name instead of as raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Takes the content root and the harness from LoaderTest, so each row runs with a new engine and
// an empty scene.
class BadFileTest : public LoaderTest, public ::testing::WithParamInterface<BadCase> {};

// Runs once for each row of kBad. It loads the text, keeps the error message, compares it in full
// or by its start, and then checks that the scene is as it was before.
TEST_P(BadFileTest, IsRefusedWithFileObjectAndField) {
    const BadCase& c = GetParam();
    // Templates the cases use are loaded first, so the count below only
    // sees what the failed load left behind.
    TemplateCache::Current().Get("parts/Box");
    TemplateCache::Current().Get("parts/Ball");
    // Taken after the two templates are loaded and before the bad text is, so the difference is
    // what the refused load alone has added.
    size_t before = h.scene().objectCount();
    // Stays empty if nothing is thrown, so a bad file that loads by mistake fails the comparison
    // below without a check of its own.
    std::string message;
    try {
        BuildTreeDetached(h.scene(), ParseJsonText(c.text, "bad.json"), "bad.json");
    } catch (const LoadError& e) {
        message = e.what();
    }
    std::string expected = c.message;
    // The length test comes first because size() - 3 is unsigned: for a shorter text it would wrap
    // to a huge position and compare would throw. For "bad.json: root: missing..." the dots are
    // cut off and only the first 23 characters of the message are compared.
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
        expected.resize(expected.size() - 3);
        // substr stops at the end of the text, so a message shorter than expected gives a plain
        // mismatch and not an exception.
        EXPECT_EQ(message.substr(0, expected.size()), expected);
    } else {
        EXPECT_EQ(message, expected);
    }
    EXPECT_EQ(h.scene().objectCount(), before) << "a refused file leaves nothing behind";
    // The tree is built detached and nothing here attaches it, so the scene must have no roots,
    // even for rows that fail late, while references are resolved.
    EXPECT_TRUE(h.scene().roots().empty());
}

// Test names may hold only letters, digits and underscores, so "wrong type in a list" becomes
// "wrong_type_in_a_list".
INSTANTIATE_TEST_SUITE_P(Cases, BadFileTest, ::testing::ValuesIn(kBad), [](const auto& info) {
    std::string n = info.param.name;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char can have.
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(LoaderTest, UnreadableFilesAreRefused) {
    // The paths given are full paths on disk, but the messages show them below "content/". The
    // reason in the first row is the system's own text for a missing file.
    struct Row {
        std::string path;
        std::string message;
    } rows[] = {
        {Fixture("scenes/none.json"), "content/scenes/none.json: cannot read (No such file or directory)"},
        {Fixture("scenes"), "content/scenes: cannot read (it is a folder)"},
    };
    for (auto& r : rows) {
        try {
            LoadTreeDetached(h.scene(), r.path);
            // Reached only if the load returned normally, which for these paths is already a
            // failure.
            ADD_FAILURE() << r.path;
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

// Checks the rule for names by itself, without files. Templates and assets are both looked up by
// such names, and the scene tests above expect the refusals to show up in their errors.
TEST(ContentNames, RefusesNamesThatLeaveTheFolder) {
    // Refused are an empty name, an absolute one, a backslash, and a part that is empty, "." or
    // "..". A dot within a part is fine, as in "a b/c.d". "a/../b" is refused although it would
    // end up inside the folder, because the rule looks at the parts and not at where the path
    // leads.
    struct Row {
        const char* name;
        bool ok;
    } rows[] = {{"ui/GetMoney", true}, {"DataGameMain", true}, {"a b/c.d", true}, {"", false},
                {"/abs", false},       {"../x", false},        {"a/../b", false}, {"a/..", false},
                {"./a", false},        {"a//b", false},        {"a/", false},     {"a\\b", false}};
    // CheckName returns the reason for a refusal, and an empty text means that the name is
    // accepted.
    for (auto& r : rows) EXPECT_EQ(Content::CheckName(r.name).empty(), r.ok) << r.name;
}

}  // namespace
