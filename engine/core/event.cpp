// engine/core/event.cpp
#include "engine/core/event.h"

#include "engine/core/component.h"
#include "engine/core/frame_stamp.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace rs::detail {

void ReportRaisedTooDeep(std::string_view event, const Object* listener, long& reportedFrame) {
    // One line a frame: an event that raises itself every frame would
    // otherwise fill the log.
    long frame = FrameStamp();
    if (frame == reportedFrame) return;
    reportedFrame = frame;
    std::string by;
    if (const auto* c = dynamic_cast<const Component*>(listener))
        by = " (by its listener " + (c->typeInfo() ? c->typeInfo()->name : std::string("component")) + " on '" +
             c->gameObject().Path() + "')";
    else if (const auto* g = dynamic_cast<const GameObject*>(listener))
        by = " (by its listener on '" + g->Path() + "')";
    Log::Error("event " + std::string(event) + " raised itself more than " +
               std::to_string(Event<>::kMaxRaiseDepth) + " levels deep" + by + "; the rest of this chain is skipped");
}

}  // namespace rs::detail
