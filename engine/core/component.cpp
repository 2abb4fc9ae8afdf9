// engine/core/component.cpp
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/reflect.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/transform.h"

namespace rs {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

const std::string& Component::typeName() const {
    // The name is returned by reference, so the empty one needs static storage to outlive the
    // call.
    static const std::string kNone;
    return type_ ? type_->name : kNone;
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    // Setting the value it already has ends here, so repeated calls never reach the lifecycle.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A component that has not woken yet gets its calls from its object's
    // activation walk.
    if (gameObject_) Lifecycle::Sync(*this, Lifecycle::Wake::No);
}

Coroutine Component::StartCoroutine(Routine routine) { return Engine::Get().routines().Start(*this, std::move(routine)); }

void Component::StopCoroutine(const Coroutine& routine) {
    if (routine) Engine::Get().routines().Stop(*this, routine.id);
}

void Component::StopAllCoroutines() {
    // Engine::Get() throws when no engine exists, so Exists() is asked first. The count comes
    // before both, which spares a component without routines the lookup.
    if (routineCount_ > 0 && Engine::Exists()) Engine::Get().routines().StopAll(*this);
}

std::string Component::Describe() const {
    // A component without a registered name is still told apart when it is a Transform; others
    // become plain "component". Without an object the type stands alone, since there is no path to
    // add.
    std::string type = !typeName().empty()                            ? typeName()
                       : dynamic_cast<const Transform*>(this) != nullptr ? std::string("Transform")
                                                                         : std::string("component");
    if (!gameObject_) return type;
    return type + " on '" + gameObject_->Path() + "'";
}

}  // namespace rs
