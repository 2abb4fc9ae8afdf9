// bench/storm/raw_bullet.cpp
// The storm on plain Bullet, with none of the engine: the room's 206 boxes
// as btCollisionObjects in a btCollisionWorld of its own, and one
// btCollisionWorld::rayTest with a ClosestRayResultCallback per projectile
// per frame. This is the floor the engine's casts and the game's flight are
// measured against.
#include <btBulletCollisionCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/storm/storm.h"

namespace rs::storm {

namespace {
btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
}  // namespace

RawResult RunRawBullet(int n) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);

    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    auto addBox = [&](const Box& b) {
        shapes.push_back(std::make_unique<btBoxShape>(Bt(b.halfExtents)));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), Bt(b.center)));
        world.addCollisionObject(o.get());
        // Padded by the contact threshold, as Bullet pads every box it updates.
        world.updateSingleAabb(o.get());
        objects.push_back(std::move(o));
    };
    Lcg rng;
    for (const Box& b : kRoom) addBox(b);
    for (int i = 0; i < kObstacles; ++i) addBox(DrawObstacle(rng));
    std::vector<Shot> shots = DrawShots(rng, n);

    auto frame = [&] {
        for (Shot& p : shots) {
            Vec3 step = p.dir * kStepLength;
            Vec3 to = p.pos + step * 2.0f;
            btVector3 a = Bt(p.pos), b = Bt(to);
            btCollisionWorld::ClosestRayResultCallback cb(a, b);
            world.rayTest(a, b, cb);
            if (cb.hasHit()) {
                btVector3 bn = cb.m_hitNormalWorld.safeNormalize();
                Vec3 nrm(bn.x(), bn.y(), bn.z());
                float dot = p.dir.x * nrm.x + p.dir.y * nrm.y + p.dir.z * nrm.z;
                p.dir = p.dir - nrm * (2.0f * dot);
                ++p.hits;
            }
            p.pos = p.pos + step;
        }
    };
    for (int f = 0; f < kWarmupFrames; ++f) frame();
    std::array<double, kMeasuredFrames> ms{};
    for (double& m : ms) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    RawResult r;
    r.frames = Summarise(ms);
    for (const Shot& p : shots) {
        r.hits += p.hits;
        r.outside += Inside(p.pos) ? 0 : 1;
    }
    for (auto& o : objects) world.removeCollisionObject(o.get());
    return r;
}

}  // namespace rs::storm
