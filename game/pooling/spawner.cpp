// game/pooling/spawner.cpp
#include "game/pooling/spawner.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "game/pooling/object_pooler.h"

namespace {

// Up first, then right: each a whole number from -3 to 2.
rs::Vec3 Offset() {
    // Separate statements fix the order of the two draws; inside one expression C++ would leave it
    // unspecified.
    const float up = static_cast<float>(rs::Random::Range(-3, 3));
    const float right = static_cast<float>(rs::Random::Range(-3, 3));
    return rs::Vec3(0, 1, 0) * up + rs::Vec3(1, 0, 0) * right;
}

}  // namespace

// One round spawns six objects and takes 0.5 + 0.5 + 1.0 + 0.5 = 2.5 seconds, after a single
// half-second lead-in.
rs::Routine Spawner::Spawning() {
    co_await rs::WaitForSeconds{0.5f};
    for (;;) {
        // The pooler is looked up anew for each spawn, so no reference to it is held across a
        // wait. The returned object is ignored: this routine gives nothing back, and reuse depends
        // on the pool's autoReturn.
        ObjectPooler::Instance().checked()->SpawnObject("1", transform().position() + Offset());
        rs::Log::Info("Spawned concrete object 1!");
        co_await rs::WaitForSeconds{0.5f};
        ObjectPooler::Instance().checked()->SpawnObject("2", transform().position() + Offset());
        rs::Log::Info("Spawned concrete object 2!");
        co_await rs::WaitForSeconds{0.5f};
        ObjectPooler::Instance().checked()->SpawnObject("3", transform().position() + Offset());
        rs::Log::Info("Spawned concrete object 3!");
        co_await rs::WaitForSeconds{1.0f};
        for (int i = 0; i < 3; ++i)
            ObjectPooler::Instance().checked()->SpawnRandomObject("cubes", transform().position() + Offset());
        rs::Log::Info("Spawned three random objects from group cubes!");
        co_await rs::WaitForSeconds{0.5f};
    }
}

RS_COMPONENT(Spawner, "Spawner") {}
