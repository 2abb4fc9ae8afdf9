// engine/core/object.cpp
#include "engine/core/object.h"

namespace rs {

// Clears the shared life token when an object dies, and builds the error thrown for empty
// references.
Object::~Object() { life_->alive = false; }

void ThrowMissingReference(std::string_view typeName) {
    throw MissingReferenceError("missing reference: the " + std::string(typeName) +
                                " has been destroyed or was never set");
}

}  // namespace rs
