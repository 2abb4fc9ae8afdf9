// game/enemies/ripples_destroyer.h
// Removes a particle effect's object in the first frame after neither the
// effect nor its child effects have live particles or are still emitting.
#pragma once

#include "engine/core/component.h"
#include "engine/fx/particle_system.h"

class RipplesDestroyer : public rs::Component {
public:
    void Start() override;
    void Update() override;

private:
    rs::Ref<rs::ParticleSystem> ripples;  // on the same object
};
