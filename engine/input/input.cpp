// engine/input/input.cpp
// One process-wide input state. Queued events are applied in order at the
// frame's input phase; after a key or button has been seen once, a frame
// allocates nothing.
#include "engine/input/input.h"

#include <array>
#include <cstring>

namespace rs::Input {
namespace {

// Turns queued pointer and key events into held, pressed and released flags. The Queue functions
// append to a list and change nothing a reader can see; BeginFrame then applies the list to the
// shared State behind S(), which the Get functions read. It must run once per frame, because it
// also ends the previous frame's flags. Nothing here locks, so feeding and reading belong on one
// thread.
constexpr int kButtons = 3;
// Room for 31 characters and the terminator; CopyName cuts longer names to fit.
constexpr size_t kKeyName = 32;

struct Button {
    bool held = false;
    bool down = false;
    bool up = false;
};

struct Key {
    char name[kKeyName] = {};
    bool held = false;
    bool down = false;
    bool up = false;
};

struct Queued {
    enum Kind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Wheel } kind;
    int button = 0;
    float wheel = 0;
    Vec2 position{0, 0};
    char key[kKeyName] = {};
};

struct State {
    std::array<Button, kButtons> buttons;
    Vec2 position{0, 0};
    std::vector<Key> keys;
    std::vector<Queued> queue;
    std::vector<Queued> applying;
    std::vector<PointerEvent> pointerEvents;
    std::vector<KeyEvent> keyEvents;
    float wheel = 0;  // this frame's
};

State& S() {
    static State s;
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Key names compare without case ("w" is "W").
bool SameKey(const char* stored, std::string_view name) {
    size_t n = std::strlen(stored);
    if (n != name.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(stored[i]) != Lower(name[i])) return false;
    return true;
}

void CopyName(char (&dst)[kKeyName], std::string_view name) {
    size_t n = std::min(name.size(), kKeyName - 1);
    std::memcpy(dst, name.data(), n);
    dst[n] = '\0';
}

// Gives null for a key that has had no event yet, so asking about a key does not add it to the
// list.
const Key* FindKey(std::string_view name) {
    for (auto& k : S().keys)
        if (SameKey(k.name, name)) return &k;
    return nullptr;
}

// Adds an unknown key. The reference holds until the next addition, which may move the vector.
Key& KeyFor(std::string_view name) {
    for (auto& k : S().keys)
        if (SameKey(k.name, name)) return k;
    Key& k = S().keys.emplace_back();
    CopyName(k.name, name);
    return k;
}

bool ValidButton(int b) { return b >= 0 && b < kButtons; }

}  // namespace

bool GetMouseButton(int button) {
    return ValidButton(button) && S().buttons[static_cast<size_t>(button)].held;
}
bool GetMouseButtonDown(int button) {
    return ValidButton(button) && S().buttons[static_cast<size_t>(button)].down;
}
bool GetMouseButtonUp(int button) {
    return ValidButton(button) && S().buttons[static_cast<size_t>(button)].up;
}
Vec2 mousePosition() { return S().position; }
// A held primary mouse button counts as a finger too.
int touchCount() { return S().buttons[0].held ? 1 : 0; }

bool GetKey(std::string_view key) {
    const Key* k = FindKey(key);
    return k && k->held;
}
bool GetKeyDown(std::string_view key) {
    const Key* k = FindKey(key);
    return k && k->down;
}
bool GetKeyUp(std::string_view key) {
    const Key* k = FindKey(key);
    return k && k->up;
}

void QueuePointer(int button, bool down, Vec2 position) {
    // Refusing bad buttons here is what lets BeginFrame index the button array without a check.
    if (!ValidButton(button)) return;
    Queued q{down ? Queued::PointerDown : Queued::PointerUp};
    q.button = button;
    q.position = position;
    S().queue.push_back(q);
}

void QueuePointerMove(Vec2 position) {
    Queued q{Queued::PointerMove};
    q.position = position;
    S().queue.push_back(q);
}

void QueueKey(std::string_view key, bool down) {
    if (key.empty()) return;
    Queued q{down ? Queued::KeyDown : Queued::KeyUp};
    CopyName(q.key, key);
    S().queue.push_back(q);
}

void QueueWheel(float notches) {
    if (!(notches == notches) || notches == 0) return;  // NaN or nothing
    Queued q{Queued::Wheel};
    q.wheel = notches;
    S().queue.push_back(q);
}

float mouseScrollDelta() { return S().wheel; }

void BeginFrame() {
    State& s = S();
    for (auto& b : s.buttons) b.down = b.up = false;
    for (auto& k : s.keys) k.down = k.up = false;
    s.pointerEvents.clear();
    s.keyEvents.clear();
    s.wheel = 0;
    // Swap so that events queued while applying (none today) wait a frame.
    s.applying.swap(s.queue);
    s.queue.clear();
    for (const Queued& q : s.applying) {
        switch (q.kind) {
            case Queued::PointerDown: {
                Button& b = s.buttons[static_cast<size_t>(q.button)];
                s.position = q.position;
                if (!b.held) b.down = true;
                b.held = true;
                s.pointerEvents.push_back({PointerEvent::Down, q.button, q.position});
                break;
            }
            case Queued::PointerUp: {
                Button& b = s.buttons[static_cast<size_t>(q.button)];
                s.position = q.position;
                if (b.held) b.up = true;
                b.held = false;
                s.pointerEvents.push_back({PointerEvent::Up, q.button, q.position});
                break;
            }
            case Queued::Wheel:
                s.wheel += q.wheel;
                break;
            case Queued::PointerMove:
                s.position = q.position;
                s.pointerEvents.push_back({PointerEvent::Move, 0, q.position});
                break;
            case Queued::KeyDown: {
                Key& k = KeyFor(q.key);
                if (!k.held) k.down = true;
                k.held = true;
                s.keyEvents.push_back(KeyEvent{{}, true});
                CopyName(s.keyEvents.back().key, q.key);
                break;
            }
            case Queued::KeyUp: {
                Key& k = KeyFor(q.key);
                if (k.held) k.up = true;
                k.held = false;
                s.keyEvents.push_back(KeyEvent{{}, false});
                CopyName(s.keyEvents.back().key, q.key);
                break;
            }
        }
    }
    s.applying.clear();
}

void Reset() {
    State& s = S();
    s.buttons = {};
    s.position = {0, 0};
    for (auto& k : s.keys) k.held = k.down = k.up = false;
    s.queue.clear();
    s.applying.clear();
    s.pointerEvents.clear();
    s.keyEvents.clear();
    s.wheel = 0;
}

const std::vector<PointerEvent>& PointerEventsThisFrame() { return S().pointerEvents; }
const std::vector<KeyEvent>& KeyEventsThisFrame() { return S().keyEvents; }

}  // namespace rs::Input
