// tests/engine/platform/window_loop_test.cpp
// The railshot command's window loop and screenshot hook on a tiny scene
// (the main camera and a red cube): frames play until the run ends, the
// screenshot taken at the last frame shows the scene (a run of no frames:
// the scene as loaded), and after a headless run the screenshot is drawn
// offscreen. Skips where no context opens.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/camera/camera.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"
#include "engine/io/app_hooks.h"
#include "engine/platform/window.h"
#include "engine/render/mesh_renderer.h"

namespace rs {
namespace {

class TestRun : public RunContext {
public:
    TestRun(Engine& engine, int frames) : engine_(engine), frames_(frames) {}
    const RunOptions& options() const override { return options_; }
    Engine& engine() override { return engine_; }
    bool Frame(float) override {
        if (frames_ == 0) {  // a run of no frames ends before the first step
            if (atLastFrame) atLastFrame();
            return false;
        }
        engine_.Step(1.0f / 60);
        if (++played_ < frames_) return true;
        if (atLastFrame) atLastFrame();
        return false;
    }
    void Fail(const std::string& message) override { failure = message; }
    bool failed() const override { return !failure.empty(); }

    RunOptions options_;
    std::function<void()> atLastFrame;
    std::string failure;
    int played_ = 0;

private:
    Engine& engine_;
    int frames_;
};

class WindowLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject& cam = h_.Create("Main Camera");
        cam.SetTag("MainCamera");
        cam.transform().SetPosition({0, 0, -5});
        cam.AddComponent<Camera>();
        auto& cube = h_.Create("Cube").AddComponent<MeshRenderer>();
        cube.color = Color::Red();
        cube.unlit = true;
        dir_ = std::filesystem::temp_directory_path() / ("railshot_loop_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        Screen::SetSize(540, 960);
    }

    // The PNG's size and whether its centre pixel is red and a corner dark.
    void ExpectCubeShot(const std::string& file, int w, int h) {
        int pw = 0, ph = 0, n = 0;
        unsigned char* px = stbi_load(file.c_str(), &pw, &ph, &n, 3);
        ASSERT_NE(px, nullptr) << file;
        EXPECT_EQ(pw, w);
        EXPECT_EQ(ph, h);
        const unsigned char* c = px + (size_t(ph / 2) * size_t(pw) + size_t(pw / 2)) * 3;
        EXPECT_EQ(c[0], 255);
        EXPECT_EQ(c[1], 0);
        EXPECT_FALSE(px[0] == 255 && px[1] == 0);  // the top-left corner is not the cube
        stbi_image_free(px);
    }

    Harness h_;
    std::filesystem::path dir_;
};

TEST_F(WindowLoopTest, PlaysFramesAndShootsTheLastOne) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    ASSERT_TRUE(GetWindowLoop());
    TestRun run(h_.engine(), 5);
    run.options_.width = 300;
    run.options_.height = 400;
    const std::string file = (dir_ / "window.png").string();
    std::string error;
    bool shot = false;
    run.atLastFrame = [&] { shot = GetScreenshotHook()(file, error); };

    EXPECT_EQ(GetWindowLoop()(run), 0);
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(run.played_, 5);
    EXPECT_EQ(Screen::width(), 300);  // the screen follows the window
    ASSERT_TRUE(shot) << error;
    ExpectCubeShot(file, 300, 400);
    h_.Step();  // the engine lives on after the window closed; nothing draws
}

TEST_F(WindowLoopTest, ARunOfNoFramesShootsTheSceneAsLoaded) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display (run under xvfb-run)";
    TestRun run(h_.engine(), 0);
    run.options_.width = 300;
    run.options_.height = 400;
    const std::string file = (dir_ / "none.png").string();
    std::string error;
    bool shot = false;
    run.atLastFrame = [&] { shot = GetScreenshotHook()(file, error); };

    EXPECT_EQ(GetWindowLoop()(run), 0);
    EXPECT_EQ(run.played_, 0);
    ASSERT_TRUE(shot) << error;
    ExpectCubeShot(file, 300, 400);
}

TEST_F(WindowLoopTest, AfterAHeadlessRunTheShotIsDrawnOffscreen) {
    Screen::SetSize(200, 320);
    h_.Step();
    const std::string file = (dir_ / "headless.png").string();
    std::string error;
    if (!GetScreenshotHook()(file, error)) GTEST_SKIP() << "no offscreen OpenGL here: " << error;
    ExpectCubeShot(file, 200, 320);
}

TEST_F(WindowLoopTest, WithoutADisplayTheRunFails) {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wayland && *wayland)) GTEST_SKIP() << "a display is set";
    TestRun run(h_.engine(), 1);
    EXPECT_EQ(GetWindowLoop()(run), 1);
    EXPECT_EQ(run.played_, 0);
    EXPECT_NE(run.failure.find("the window cannot open: no display"), std::string::npos) << run.failure;
}

}  // namespace
}  // namespace rs
