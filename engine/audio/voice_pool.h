// engine/audio/voice_pool.h
// A fixed set of voices (playing sources). Acquire gives a free voice, or
// steals the one that started longest ago when all are busy; a sound with
// its own limit steals its own oldest voice once it holds that many. The
// slots are made once: acquiring and releasing allocate nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rs {

class VoicePool {
public:
    struct Grant {
        int voice = -1;      // -1 only when the pool has no voices
        bool stolen = false; // the voice was busy: stop what it played first
        int stolenSound = -1;
    };

    explicit VoicePool(int voices = 0);

    // A voice for `sound`; `limit` voices of the same sound at most (0: no
    // limit of its own).
    Grant Acquire(int sound, int limit = 0);
    void Release(int voice);
    void ReleaseAll();

    int size() const { return static_cast<int>(slots_.size()); }
    bool busy(int voice) const { return slots_[static_cast<std::size_t>(voice)].busy; }
    // The sound a busy voice plays, -1 when free.
    int sound(int voice) const { return slots_[static_cast<std::size_t>(voice)].busy ? slots_[static_cast<std::size_t>(voice)].sound : -1; }
    int busyCount() const { return busyCount_; }
    int CountOf(int sound) const;

private:
    struct Slot {
        bool busy = false;
        int sound = -1;
        uint64_t started = 0;  // order of acquisition: smaller started earlier
    };
    std::vector<Slot> slots_;
    uint64_t clock_ = 0;
    int busyCount_ = 0;
};

}  // namespace rs
