// game/feedback/debug_keys.cpp
#include "game/feedback/debug_keys.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"

bool DebugKeys::Wanted() {
    const char* value = std::getenv("RAILSHOT_DEBUG_KEYS");
    return value && std::strcmp(value, "1") == 0;
}

void DebugKeys::Awake() {
    rs::Transform* keys = transform().GetChild(0);
    if (!keys || !Wanted()) return;
    keys->gameObject().SetActive(true);
    rs::Log::Info("Debug keys on: A wins, S loses, W praises");
}

RS_COMPONENT(DebugKeys, "DebugKeys") {}
