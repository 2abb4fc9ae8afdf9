// game/enemies/ripples_destroyer.cpp
#include "game/enemies/ripples_destroyer.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"

void RipplesDestroyer::Start() {
    ripples = rs::Ref<rs::ParticleSystem>(gameObject().GetComponent<rs::ParticleSystem>());
}

void RipplesDestroyer::Update() {
    // Passing true includes the child effects, so the object stays until the last of them ends. A
    // looping effect keeps it in the scene.
    if (!ripples->IsAlive(true)) rs::Engine::Get().scene().Destroy(gameObject());
}

RS_COMPONENT(RipplesDestroyer, "RipplesDestroyer") {}
