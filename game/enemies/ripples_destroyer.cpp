// game/enemies/ripples_destroyer.cpp
#include "game/enemies/ripples_destroyer.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/fx/particle_system.h"

void RipplesDestroyer::Start() {
    ripples = rs::Ref<rs::ParticleSystem>(gameObject().GetComponent<rs::ParticleSystem>());
}

void RipplesDestroyer::Update() {
    // A pooled copy waits to be played again; any other copy is destroyed.
    if (!ripples->IsAlive(true)) rs::Engine::Get().System<rs::FxSystem>().EndEffect(gameObject());
}

RS_COMPONENT(RipplesDestroyer, "RipplesDestroyer") {}
