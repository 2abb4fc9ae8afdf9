// tests/engine/io/io_types.cpp
#include "tests/engine/io/io_types.h"

using namespace iotest;

// Registers the test types under the names that scene and asset files use for them. Each macro
// body chains calls on t that tie a file key or operation name to a member. The order of these
// calls shows: error messages list fields and enum names in it, and the dump test reads entries by
// index. Members that are not named here, such as pings, are neither loaded nor saved.
RS_ENUM(IoMode, "IoMode", {"Slow", 0}, {"Fast", 1});

RS_COMPONENT(IoTarget, "IoTarget") {
    t.field("label", &IoTarget::label)
        .field("link", &IoTarget::link)
        .field("other", &IoTarget::other)
        .operation("Ping", &IoTarget::Ping);
}

RS_ASSET(IoTuning, "IoTuning") {
    t.field("speed", &IoTuning::speed).field("steps", &IoTuning::steps).field("ball", &IoTuning::ball);
}

RS_RECORD(IoGun, "IoGun") {
    t.field("kind", &IoGun::kind).field("rate", &IoGun::rate).field("prefab", &IoGun::prefab);
}

// count and Add have to stay first in their groups, because the dump test expects them at index 0.
RS_COMPONENT(IoKinds, "IoKinds") {
    t.field("count", &IoKinds::count)
        .field("ratio", &IoKinds::ratio)
        .field("flag", &IoKinds::flag)
        .field("label", &IoKinds::label)
        .field("mode", &IoKinds::mode)
        .field("modeByNumber", &IoKinds::modeByNumber)
        .field("v2", &IoKinds::v2)
        .field("v3", &IoKinds::v3)
        .field("v4", &IoKinds::v4)
        .field("tint", &IoKinds::tint)
        .field("hex", &IoKinds::hex)
        .field("turn", &IoKinds::turn)
        .field("numbers", &IoKinds::numbers)
        .field("targets", &IoKinds::targets)
        .field("guns", &IoKinds::guns)
        .field("object", &IoKinds::object)
        .field("place", &IoKinds::place)
        .field("target", &IoKinds::target)
        .field("self", &IoKinds::self)
        .field("prefab", &IoKinds::prefab)
        .field("prefabChild", &IoKinds::prefabChild)
        .field("tuning", &IoKinds::tuning)
        .field("onHit", &IoKinds::onHit)
        .operation("Add", &IoKinds::Add)
        .operation("Take", &IoKinds::Take);
}

RS_COMPONENT(IoTyped, "IoTyped") { t.field("type", &IoTyped::type).field("count", &IoTyped::count); }
