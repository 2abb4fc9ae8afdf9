// tests/engine/fx/scene_file_test.cpp
// The camera, animation and effect components as scene files set them: one
// small scene through the real loader, with an animation controller asset
// from a content folder made for the test. Checks that every field name
// reaches its member and that references land on the right objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/animator.h"
#include "engine/anim/skinned_mesh_renderer.h"
#include "engine/camera/camera.h"
#include "engine/camera/camera_noise.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"
#include "engine/fx/fragment_manager.h"
#include "engine/fx/particle_system.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"

using namespace rs;
namespace fs = std::filesystem;

namespace {

// The model entry names the child object that the motions move, here Body below Enemy. Shoot does
// not loop and names Idle as its next state, and the Hit trigger enters it with a transition of 0,
// so a single step is enough to see the change.
const char* kController = R"({
  "type": "AnimatorController", "defaultState": "Idle", "model": "Body",
  "states": [ {"name": "Idle", "length": 2, "motion": "Sway", "amplitude": 4},
              {"name": "Shoot", "length": 0.3, "loop": false, "next": "Idle", "motion": "Recoil", "amplitude": 0.05} ],
  "triggers": [ {"name": "Hit", "state": "Shoot", "transition": 0} ] })";

// Values are picked so that a lost field shows up. The camera has a field of view of 50 and the
// rig 55, so the later check can tell whose value won. The noise has an amplitude gain of 0, so it
// cannot disturb the exact position check. References are paths that start below the root, such as
// Enemy/Body/EyeL, whereas the lookups in the test start with Level.
const char* kScene = R"({ "format": "railshot-scene/1", "root": { "name": "Level", "children": [
  { "name": "Main Camera", "tag": "MainCamera",
    "components": [ {"type": "Camera", "fieldOfView": 50, "nearClipPlane": 0.1, "farClipPlane": 300} ] },
  { "name": "Eye", "position": [0, 1.5, -4] },
  { "name": "Target", "position": [0, 1, 6] },
  { "name": "FirstFaceCam", "components": [
      {"type": "VirtualCamera", "Priority": 12, "Follow": {"ref": "Eye"}, "LookAt": {"ref": "Target"},
       "fieldOfView": 55, "followOffset": [0, 0.5, 0], "blendTime": 0.25},
      {"type": "CameraNoise", "m_AmplitudeGain": 0, "m_FrequencyGain": 3, "rotationAmplitude": [2, 2, 0],
       "positionAmplitude": [0, 0, 0], "frequency": 1.5} ] },
  { "name": "Enemy", "components": [ {"type": "Animator", "controller": {"asset": "motion/EnemyAnim"}, "speed": 1.5} ],
    "children": [ { "name": "Body", "children": [ {"name": "EyeL"}, {"name": "EyeR"} ],
                    "components": [ {"type": "SkinnedMeshRenderer", "blendShapes": [
                        {"name": "Blink", "weight": 20, "targets": [{"ref": "Enemy/Body/EyeL"}, {"ref": "Enemy/Body/EyeR"}]} ]} ] } ] },
  { "name": "Smoke", "components": [ {"type": "ParticleSystem", "burstCount": 7, "duration": 0.1, "startLifetime": 0.4, "startSpeed": 1,
      "startSize": 0.3, "startColor": [0.5, 0.5, 0.5, 1], "gravityModifier": -0.2, "simulationSpace": "World",
      "stopAction": "Destroy", "shapeAngle": 180, "additive": true} ] },
  { "name": "FragmentManager", "components": [ {"type": "FragmentManager", "maxDebris": 5} ] }
] } })";

// Gives each test a content folder of its own holding the controller asset. The content root is
// global state, so it is set before the scene is built and reset afterwards.
class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("railshot-motion-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "resources" / "motion");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loader can read it.
        std::ofstream(root_ / "resources" / "motion" / "EnemyAnim.json") << kController;
        Content::SetRoot(root_.string());
    }
    void TearDown() override {
        // The root is reset first, so that it does not point at a folder that is being deleted.
        Content::SetRoot("");
        fs::remove_all(root_);
    }
    fs::path root_;
};

}  // namespace

TEST_F(SceneFileTest, EveryFieldReachesItsComponent) {
    Harness h(0.02f);
    // The tree is built outside the scene and then attached as a whole. The log is checked after
    // both steps, so a warning from either one stops the test before the detailed checks.
    GameObject& level = BuildTreeDetached(h.scene(), Json::parse(kScene), "motion-scene");
    h.scene().Attach(level);
    ASSERT_TRUE(h.log().Lines(LogLevel::Warning).empty());

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject().name(), "Main Camera");
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.1f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 300);

    auto* vcam = h.scene().Find("Level/FirstFaceCam")->GetComponent<VirtualCamera>();
    ASSERT_NE(vcam, nullptr);
    EXPECT_EQ(vcam->Priority, 12);
    EXPECT_EQ(vcam->Follow.get(), &h.scene().Find("Level/Eye")->transform());
    EXPECT_EQ(vcam->LookAt.get(), &h.scene().Find("Level/Target")->transform());
    EXPECT_FLOAT_EQ(vcam->blendTime, 0.25f);
    // The rig finds the CameraNoise on its own object; the scene file has no reference between the
    // two.
    ASSERT_NE(vcam->noise(), nullptr);
    EXPECT_FLOAT_EQ(vcam->noise()->m_FrequencyGain, 3);
    EXPECT_EQ(vcam->noise()->rotationAmplitude, Vec3(2, 2, 0));

    auto* anim = h.scene().Find("Level/Enemy")->GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->controller, nullptr);
    EXPECT_EQ(anim->controller->assetName(), "motion/EnemyAnim");
    EXPECT_FLOAT_EQ(anim->speed, 1.5f);
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // The controller gives only the name Body, and the animator must have resolved it to the child
    // of its own object.
    EXPECT_EQ(anim->motionTarget(), &h.scene().Find("Level/Enemy/Body")->transform());

    auto* skin = h.scene().Find("Level/Enemy/Body")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->blendShapeCount(), 1);
    EXPECT_FLOAT_EQ(skin->GetBlendShapeWeight(0), 20);
    // Weights run to 100 and the squash is a fraction, so a weight of 20 gives 0.2. EyeR is the
    // second target in the list, which shows that the list is read past its first entry.
    EXPECT_FLOAT_EQ(skin->SquashOf(h.scene().Find("Level/Enemy/Body/EyeR")->transform()), 0.2f);

    auto* smoke = h.scene().Find("Level/Smoke")->GetComponent<ParticleSystem>();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->burstCount, 7);
    EXPECT_EQ(smoke->simulationSpace, ParticleSimulationSpace::World);
    EXPECT_EQ(smoke->stopAction, ParticleStopAction::Destroy);
    EXPECT_TRUE(smoke->additive);
    EXPECT_EQ(smoke->startColor, Color(0.5f, 0.5f, 0.5f, 1));

    FragmentManager* fm = FragmentManager::Find();
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(fm->maxDebris, 5);
    // The scene file lists no pools, so the component must have made them itself when it came in
    // with the scene.
    EXPECT_NE(h.scene().Find("Level/FragmentManager/FragmentPool"), nullptr);

    // And it all runs: the camera takes the rig's placement, the trigger
    // plays its state, the smoke ends itself.
    h.Step();
    // The rig stands at the Eye it follows plus its offset: (0, 1.5, -4) + (0, 0.5, 0) = (0, 2,
    // -4). The field of view has moved from the camera's 50 to the rig's 55.
    EXPECT_NEAR(Distance(cam->transform().position(), {0, 2, -4}), 0, 1e-4f);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 55);
    anim->SetTrigger("Hit");
    // The trigger takes effect in the next step. One step is 0.02 s and Shoot lasts 0.3 s, so the
    // state cannot have run on to Idle yet.
    h.Step();
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(0).IsName("Shoot"));
    EXPECT_EQ(smoke->particleCount(), 7);
    // The smoke pointer must not be used after the next steps, so the Ref is taken while the
    // object still exists. About 0.04 s have passed; 0.5 s more goes well beyond the particle
    // lifetime of 0.4 s, after which the Destroy stop action removes the object.
    Ref<GameObject> smokeObj(&smoke->gameObject());
    h.StepSeconds(0.5f);
    EXPECT_FALSE(smokeObj);
}

// Instantiate must redirect references that point inside the copied tree. If it kept them as they
// are, blinking the copy would move the original's eye.
TEST_F(SceneFileTest, ACopyOfAFaceKeepsItsBlendShapeTargetsInTheCopy) {
    Harness h;
    GameObject& face = h.scene().CreateDetached("Face");
    GameObject& eye = h.scene().CreateDetached("Eye");
    eye.transform().SetParent(&face.transform(), false);
    auto& skin = face.AddComponent<SkinnedMeshRenderer>();
    skin.blendShapes = {{"Blink", 0, {&eye.transform()}}};
    GameObject& copy = h.scene().Instantiate(face);
    auto* copied = copy.GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->blendShapes[0].targets.size(), 1u);
    // The eye is the only child of the face, so child 0 of the copy is the copied eye and not the
    // one the template points to.
    EXPECT_EQ(copied->blendShapes[0].targets[0].get(), copy.transform().GetChild(0));
}
