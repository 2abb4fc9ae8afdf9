// engine/anim/animator_controller.cpp
#include "engine/anim/animator_controller.h"

#include "engine/core/log.h"
#include "engine/core/reflect_json.h"

namespace rs {

// Reads controller assets and turns the names in them into indices and hashes that can be looked
// up at run time. Loading fills the records through the field tables registered here, then
// OnLoaded calls Prepare, which builds the derived tables, and warns about names that match no
// state. Lookups by hash and clipInfos read the derived tables, while lookups by name scan the
// public lists directly, so after a change to the lists the two can disagree until Prepare runs
// again.
const ValueKind& ValueTraits<AnimatorState>::Kind() {
    static const ValueKind k = [] {
        ValueKind v;
        v.tag = ValueKind::Tag::Custom;
        v.typeName = "AnimatorState";
        v.describe = [] {
            Json j = detail::DescribeRecord(*RecordKey<AnimatorState>::info);
            j["or"] = "a state name";
            return j;
        };
        v.save = [](const void* p, SaveContext& ctx) {
            return detail::SaveRecordFields(*RecordKey<AnimatorState>::info, p, ctx);
        };
        v.load = [](void* p, const Json& j, LoadContext& ctx) {
            AnimatorState& state = *static_cast<AnimatorState*>(p);
            if (j.is_string()) {
                // Start from defaults so that no earlier field value survives: "Panel In" gives
                // length 1, looping, and one clip "Panel In".
                state = AnimatorState{};
                state.name = j.get<std::string>();
                state.clips = {state.name};
                return;
            }
            detail::LoadRecordFields(*RecordKey<AnimatorState>::info, p, j, ctx);
            // Tests for the key, not for an empty list, so an explicit "clips": [] stays empty. It
            // must follow the field load, which sets the name used here.
            if (j.is_object() && !j.contains("clips")) state.clips = {state.name};
        };
        return v;
    }();
    return k;
}

RS_ENUM(ProceduralMotion, "ProceduralMotion", {"None", 0}, {"Sway", 1}, {"Bob", 2}, {"Recoil", 3},
        {"Fall", 4}, {"ScalePulse", 5}, {"PopIn", 6}, {"PopOut", 7});

RS_RECORD(AnimatorState, "AnimatorState") {
    t.field("name", &AnimatorState::name)
        .field("length", &AnimatorState::length)
        .field("loop", &AnimatorState::loop)
        .field("speed", &AnimatorState::speed)
        .field("clips", &AnimatorState::clips)
        .field("motion", &AnimatorState::motion)
        .field("amplitude", &AnimatorState::amplitude)
        .field("next", &AnimatorState::next);
}

RS_RECORD(AnimatorTrigger, "AnimatorTrigger") {
    t.field("name", &AnimatorTrigger::name)
        .field("state", &AnimatorTrigger::state)
        .field("transition", &AnimatorTrigger::transition);
}

RS_ASSET(AnimatorController, "AnimatorController") {
    t.field("states", &AnimatorController::states)
        .field("triggers", &AnimatorController::triggers)
        .field("defaultState", &AnimatorController::defaultState)
        .field("model", &AnimatorController::model)
        .field("exitTransition", &AnimatorController::exitTransition);
}

int AnimatorHash(std::string_view name) {
    uint32_t crc = 0xFFFFFFFFu;
    // Unsigned, so that UTF-8 bytes above 127 do not sign-extend into the upper bits of the CRC.
    for (unsigned char ch : name) {
        crc ^= ch;
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // An empty name skips the loop and hashes to 0.
    return static_cast<int>(~crc);
}

void AnimatorController::Prepare() {
    derived_.assign(states.size(), Derived{});
    for (size_t i = 0; i < states.size(); ++i) {
        Derived& d = derived_[i];
        d.hash = AnimatorHash(states[i].name);
        d.fullHash = AnimatorHash("Base Layer." + states[i].name);
        float share = states[i].clips.empty() ? 0 : 1.0f / float(states[i].clips.size());
        // Each clip info holds a view of the string in `states`, so changing that list can leave
        // it dangling until the next Prepare.
        for (const std::string& c : states[i].clips) d.clips.push_back({c, share});
    }
    for (size_t i = 0; i < states.size(); ++i)
        derived_[i].next = states[i].next.empty() ? -1 : FindState(states[i].next);
    triggerHashes_.clear();
    triggerStates_.clear();
    for (const AnimatorTrigger& t : triggers) {
        triggerHashes_.push_back(AnimatorHash(t.name));
        // An unknown state is kept as -1, so that positions here still match those in `triggers`.
        triggerStates_.push_back(FindState(t.state));
    }
    prepared_ = true;
    default_ = defaultState.empty() ? (states.empty() ? -1 : 0) : FindState(defaultState);
    // A misspelt default falls back to state 0; -1 remains only when there are no states.
    if (default_ < 0 && !states.empty()) default_ = 0;
    // Changes on every call, so indices bound under an earlier version can be recognised as stale.
    ++version_;
}

void AnimatorController::OnLoaded() {
    Prepare();
    const std::string shown =
        assetName().empty() ? std::string("an animation controller") : "\"" + assetName() + "\"";
    auto warn = [&](const std::string& what, const std::string& state) {
        Log::Warning("animation controller " + shown + ": " + what + " names no state \"" + state + "\"");
    };
    if (!defaultState.empty() && FindState(defaultState) < 0) warn("defaultState", defaultState);
    for (const AnimatorState& s : states)
        if (!s.next.empty() && FindState(s.next) < 0) warn("state \"" + s.name + "\" next", s.next);
    // Unlike `next`, an empty state name is not exempt here, since a trigger needs a target.
    for (const AnimatorTrigger& t : triggers)
        if (FindState(t.state) < 0) warn("trigger \"" + t.name + "\"", t.state);
}

// Exact match; with duplicate names the first one wins.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

int AnimatorController::FindStateByHash(int hash) const {
    // Accepts the short or the full path hash; finds nothing before the first Prepare.
    for (size_t i = 0; i < derived_.size(); ++i)
        if (derived_[i].hash == hash || derived_[i].fullHash == hash) return int(i);
    return -1;
}

int AnimatorController::FindTrigger(std::string_view name) const {
    for (size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i].name == name) return int(i);
    return -1;
}

int AnimatorController::FindTriggerByHash(int hash) const {
    for (size_t i = 0; i < triggerHashes_.size(); ++i)
        if (triggerHashes_[i] == hash) return int(i);
    return -1;
}

int AnimatorController::defaultStateIndex() const { return default_; }

// The span points into the derived tables, so it is valid only until the next Prepare. An index
// out of range, such as -1 for no state, gives an empty span.
std::span<const AnimatorClipInfo> AnimatorController::clipInfos(int state) const {
    if (state < 0 || size_t(state) >= derived_.size()) return {};
    return derived_[size_t(state)].clips;
}

}  // namespace rs
