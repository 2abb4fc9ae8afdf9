// engine/audio/voice_pool.cpp
#include "engine/audio/voice_pool.h"

namespace rs {

// A negative count becomes an empty pool; cast directly to size_t it would ask for a huge one.
VoicePool::VoicePool(int voices) : slots_(static_cast<std::size_t>(voices > 0 ? voices : 0)) {}

VoicePool::Grant VoicePool::Acquire(int sound, int limit) {
    Grant g;
    if (slots_.empty()) return g;
    int oldestOwn = -1, oldestAny = -1, freeSlot = -1, own = 0;
    for (int i = 0; i < size(); ++i) {
        const Slot& s = slots_[static_cast<std::size_t>(i)];
        if (!s.busy) {
            if (freeSlot < 0) freeSlot = i;
            continue;
        }
        if (oldestAny < 0 || s.started < slots_[static_cast<std::size_t>(oldestAny)].started) oldestAny = i;
        if (s.sound == sound) {
            ++own;
            if (oldestOwn < 0 || s.started < slots_[static_cast<std::size_t>(oldestOwn)].started) oldestOwn = i;
        }
    }
    // The sound's own limit comes before free slots: with limit 2 and two voices already playing,
    // the older one is taken even if others are idle.
    if (limit > 0 && own >= limit) g.voice = oldestOwn;
    else if (freeSlot >= 0) g.voice = freeSlot;
    else g.voice = oldestAny;
    Slot& s = slots_[static_cast<std::size_t>(g.voice)];
    if (s.busy) {
        g.stolen = true;
        g.stolenSound = s.sound;
    } else {
        // A stolen voice is already in the count, so only a free one raises it.
        ++busyCount_;
    }
    s.busy = true;
    s.sound = sound;
    // Each grant gets a new, larger number, so two busy slots never tie for oldest.
    s.started = ++clock_;
    return g;
}

void VoicePool::Release(int voice) {
    if (voice < 0 || voice >= size()) return;
    Slot& s = slots_[static_cast<std::size_t>(voice)];
    // Releasing a voice twice must not lower busyCount_ twice.
    if (!s.busy) return;
    s.busy = false;
    s.sound = -1;
    --busyCount_;
}

void VoicePool::ReleaseAll() {
    for (int i = 0; i < size(); ++i) Release(i);
}

int VoicePool::CountOf(int sound) const {
    int n = 0;
    for (const Slot& s : slots_)
        if (s.busy && s.sound == sound) ++n;
    return n;
}

}  // namespace rs
