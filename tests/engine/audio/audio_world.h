// tests/engine/audio/audio_world.h
// The audio tests' world: an engine whose audio system plays on a recording
// output of four voices (fake_backend.h), the test sounds and tracks of
// tests/fixtures/audio as its content, settings in memory, and the trace
// lines of one kind kept with the frame they came in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/testing/harness.h"
#include "engine/core/trace.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "tests/engine/audio/fake_backend.h"

namespace rs::testing_audio {

class AudioWorld : public ::testing::Test {
protected:
    struct TraceLine {
        long frame;
        Json fields;
    };

    explicit AudioWorld(std::string kind) : kind_(std::move(kind)) {}

    void SetUp() override {
        Content::SetRoot(std::string(RAILSHOT_TEST_FIXTURES) + "/audio");
        PlayerPrefs::OpenInMemory();
        Trace::SetSink([this](std::string_view kind, Json fields) {
            if (kind == kind_) trace_.push_back({Engine::Get().time().frameCount, std::move(fields)});
        });
        h_ = std::make_unique<Harness>(0.02f);
        audio_ = &h_->engine().System<AudioSystem>();
        auto fake = std::make_unique<FakeBackend>(4);
        fake_ = fake.get();
        audio_->UseBackend(std::move(fake));
    }
    void TearDown() override {
        h_.reset();
        Trace::SetSink({});
        Content::SetRoot("");
    }

    std::unique_ptr<Harness> h_;
    AudioSystem* audio_ = nullptr;
    FakeBackend* fake_ = nullptr;
    std::vector<TraceLine> trace_;

private:
    std::string kind_;
};

}  // namespace rs::testing_audio
