// game/feedback/stimul_type.h
// The praise level carried by the hub's praise event and shown by the
// praise captions.
#pragma once

enum class StimulType : int { None = 0, Good = 1, Perfect = 2, Insane = 3 };
