// tests/engine/io/template_test.cpp
// Templates: loaded once into prototypes that never wake; instances placed
// by files with overrides; copies spawned at run time whose references to
// the template's own objects point into the copy while references outside
// keep their target.
#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "engine/io/scene_loader.h"
#include "tests/engine/io/io_types.h"

using namespace rs;
using namespace iotest;

namespace {

// Checks the two ways a template becomes live objects: Instantiate at run time and a "template"
// entry in a scene file. Both start from a prototype held by TemplateCache, and the tests compare
// addresses to tell prototype, copy and outside objects apart. IoTarget serves as the probe: its
// label shows which values were applied, its link and other references show where pointers lead,
// and its static awakes counter shows how many components woke.
class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Content::SetRoot(std::string(RAILSHOT_TEST_FIXTURES) + "/io");
        // The counter is static and would otherwise carry over from the test before.
        IoTarget::awakes = 0;
    }
    void TearDown() override { Content::SetRoot(""); }
    // Builds the whole tree from JSON text before it joins the scene, so references between its
    // objects are in place when it is attached. The name test.json only labels the text; no such
    // file is read.
    GameObject& Load(const char* text) {
        GameObject& root = BuildTreeDetached(h.scene(), ParseJsonText(text, "test.json"), "test.json");
        h.scene().Attach(root);
        return root;
    }
    Harness h;
};

TEST_F(TemplateTest, PrototypesAreLoadedOnceNeverWakeAndCannotBeDestroyed) {
    GameObject& box = TemplateCache::Current().Get("parts/Box");
    // The same address twice means the second call was served from the cache and not loaded again.
    EXPECT_EQ(&TemplateCache::Current().Get("parts/Box"), &box);
    EXPECT_TRUE(box.isTemplate());
    EXPECT_EQ(box.templateName(), "parts/Box");
    // The template mark covers the children as well as the root.
    EXPECT_TRUE(box.transform().Find("Lid")->gameObject().isTemplate());
    EXPECT_EQ(box.scene(), nullptr);
    EXPECT_FALSE(box.activeInHierarchy());
    EXPECT_EQ(IoTarget::awakes, 0);
    // Its reference to another template was read too.
    GameObject& ball = TemplateCache::Current().Get("parts/Ball");
    // A reference to another template leads to that template's one cached prototype, not to a
    // private copy.
    EXPECT_EQ(box.GetComponent<IoTarget>()->other.get(), &ball);

    // The step gives a destroy that waits for the end of the frame its chance to run, so being
    // alive afterwards shows that the request was refused.
    h.scene().Destroy(box);
    h.Step();
    EXPECT_TRUE(box.alive());
    EXPECT_TRUE(h.log().ContainsSubstring("is a template"));
    // An unknown name gives null and a log line here, so callers have to check the result.
    EXPECT_EQ(Templates::Load("parts/Nope"), nullptr);
    EXPECT_TRUE(h.log().ContainsSubstring("cannot load template: no template \"parts/Nope\""));
}

TEST_F(TemplateTest, SpawnedCopyRemapsInsideReferencesAndKeepsOutsideOnes) {
    GameObject& box = TemplateCache::Current().Get("parts/Box");
    GameObject& ball = TemplateCache::Current().Get("parts/Ball");
    GameObject& outside = h.Create("Outside");
    GameObject& lid = box.transform().Find("Lid")->gameObject();
    // Set on the prototype itself, so the copy made below starts out with a reference to a scene
    // object.
    lid.GetComponent<IoTarget>()->other = &outside;  // a reference out of the template

    GameObject& copy = h.scene().Instantiate(box);
    EXPECT_EQ(copy.name(), "Box(Clone)");
    EXPECT_FALSE(copy.isTemplate());
    // Two, because the box and its lid each carry one IoTarget; the prototype adds nothing to the
    // count.
    EXPECT_EQ(IoTarget::awakes, 2) << "every Awake runs before Instantiate returns";
    GameObject& copyLid = copy.transform().Find("Lid")->gameObject();
    auto* top = copy.GetComponent<IoTarget>();
    auto* lidTarget = copyLid.GetComponent<IoTarget>();
    // The four checks cover each kind of target: a child and the root of the template are swapped
    // for their counterparts in the copy, while another template and a scene object are left
    // alone.
    EXPECT_EQ(top->link.get(), &copyLid) << "the template's own child is the copy's child";
    EXPECT_EQ(lidTarget->link.get(), &copy) << "the template's root is the copy's root";
    EXPECT_EQ(top->other.get(), &ball) << "another template stays that template";
    EXPECT_EQ(lidTarget->other.get(), &outside) << "a scene object stays that object";
    EXPECT_EQ(top->label, "box");
    // The prototype is untouched.
    EXPECT_EQ(box.GetComponent<IoTarget>()->link.get(), &lid);
}

TEST_F(TemplateTest, FileInstancesApplyTheirOverrides) {
    // Override keys are paths inside the instance, with "." for its root and "Lid" for that child.
    // The lid of Box1 refers to Box2, which comes later in the file, so references can only be
    // resolved once the objects they name exist.
    GameObject& root = Load(R"({"root": {"name": "Level", "children": [
        {"template": "parts/Box", "name": "Box1", "position": [2, 0, 9], "rotation": [0, 90, 0], "active": true,
         "override": {".": {"IoTarget": {"label": "first"}},
                      "Lid": {"IoTarget": {"label": "open", "other": {"ref": "Box2"}}, "position": [0, 3, 0], "active": false}},
         "components": [{"type": "IoKinds", "object": {"ref": "Box1/Lid"}}],
         "children": [{"name": "Extra"}]},
        {"template": "parts/Box", "name": "Box2"}]}})");
    // Find may give null, so it is tested before use; a missing instance then fails the assertion
    // below instead of crashing.
    GameObject* box1 = root.transform().Find("Box1") ? &root.transform().Find("Box1")->gameObject() : nullptr;
    GameObject* box2 = root.transform().Find("Box2") ? &root.transform().Find("Box2")->gameObject() : nullptr;
    ASSERT_NE(box1, nullptr);
    ASSERT_NE(box2, nullptr);
    GameObject& lid1 = box1->transform().Find("Lid")->gameObject();
    GameObject& lid2 = box2->transform().Find("Lid")->gameObject();

    EXPECT_EQ(box1->transform().localPosition(), Vec3(2, 0, 9));
    // The angle is a computed floating-point value, hence the tolerance.
    EXPECT_NEAR(box1->transform().localEulerAngles().y, 90, 1e-3);
    EXPECT_EQ(box1->GetComponent<IoTarget>()->label, "first");
    EXPECT_EQ(lid1.GetComponent<IoTarget>()->label, "open");
    EXPECT_EQ(lid1.GetComponent<IoTarget>()->other.get(), box2);
    EXPECT_EQ(lid1.transform().localPosition(), Vec3(0, 3, 0));
    EXPECT_FALSE(lid1.activeSelf());
    EXPECT_EQ(box1->GetComponent<IoTarget>()->link.get(), &lid1)
        << "instance references point into the instance";
    // The file's own components and children are added to what the template brings, and they can
    // refer to objects that came from the template.
    EXPECT_EQ(box1->GetComponent<IoKinds>()->object.get(), &lid1);
    EXPECT_NE(box1->transform().Find("Extra"), nullptr);

    // The other instance and the prototype keep the template's values.
    EXPECT_EQ(box2->GetComponent<IoTarget>()->label, "box");
    EXPECT_EQ(lid2.GetComponent<IoTarget>()->label, "lid");
    EXPECT_TRUE(lid2.activeSelf());
    EXPECT_EQ(box2->GetComponent<IoTarget>()->link.get(), &lid2);
    GameObject& proto = TemplateCache::Current().Get("parts/Box");
    EXPECT_EQ(proto.GetComponent<IoTarget>()->label, "box");
    EXPECT_EQ(proto.transform().Find("Lid")->gameObject().GetComponent<IoTarget>()->label, "lid");
    // Instances are plain scene objects, named without "(Clone)".
    EXPECT_FALSE(box1->isTemplate());
    EXPECT_TRUE(box1->activeInHierarchy());
}

TEST_F(TemplateTest, TemplatesHoldInstancesOfOtherTemplates) {
    GameObject& crate = TemplateCache::Current().Get("parts/Crate");
    GameObject& inner = crate.transform().Find("Inner")->gameObject();
    EXPECT_TRUE(inner.isTemplate());
    EXPECT_EQ(inner.transform().localPosition(), Vec3(0, 0, 2));
    // The box template's own lid is labelled "lid", so this text shows that the crate's nested
    // instance carries its own value.
    EXPECT_EQ(inner.transform().Find("Lid")->gameObject().GetComponent<IoTarget>()->label, "crate lid");

    GameObject& copy = h.scene().Instantiate(crate, Vec3(5, 0, 0), QuatIdentity());
    GameObject& copyInner = copy.transform().Find("Inner")->gameObject();
    GameObject& copyLid = copyInner.transform().Find("Lid")->gameObject();
    // Remapping reaches through the nested instance: the link leads to the lid of this copy, not
    // to the one in the crate prototype.
    EXPECT_EQ(copyInner.GetComponent<IoTarget>()->link.get(), &copyLid);
    // World position adds up along the chain: the copy at (5, 0, 0), Inner at (0, 0, 2) and the
    // lid one unit up give (5, 1, 2).
    EXPECT_EQ(copyLid.transform().position(), Vec3(5, 1, 2));
    // Only the copied box and its lid woke; loading the crate and the box nested in it woke
    // nothing.
    EXPECT_EQ(IoTarget::awakes, 2);
}

}  // namespace
