// engine/core/trace.h
// The run's trace: one JSON object per event (spawn, destroy, prefs,
// analytics, timescale, scene, log). The railshot command installs a sink
// that adds the frame and the times and writes a line per event; without a
// sink, emitting costs one test.
//
// Emit takes the event's fields as a JSON object, or written in place as
// key and value pairs of texts, flags and numbers
// (Emit("shake", {{"object", name}, {"duration", 0.15f}})): that form needs
// no JSON header where it is called and gives the sink the same object.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "engine/core/json_fwd.h"

namespace rs::Trace {
using Sink = std::function<void(std::string_view kind, nlohmann::json fields)>;
void SetSink(Sink sink);  // empty to remove
bool Enabled();
void Emit(std::string_view kind, nlohmann::json fields);

// One field written in place: a key and a text, a flag, a whole number or a
// real one, stored as the JSON form would store it (a signed, unsigned or
// floating-point number, a boolean, a string). Texts are viewed, not copied:
// a field lives for the call it is written in.
struct Field {
    enum class Kind : std::uint8_t { Text, Flag, Signed, Unsigned, Real };

    template <class T>
        requires std::convertible_to<const T&, std::string_view> || std::integral<T> || std::floating_point<T>
    Field(std::string_view name, const T& value) : key(name) {
        if constexpr (std::convertible_to<const T&, std::string_view>) {
            kind = Kind::Text;
            text = value;
        } else if constexpr (std::same_as<T, bool>) {
            kind = Kind::Flag;
            flag = value;
        } else if constexpr (std::floating_point<T>) {
            kind = Kind::Real;
            real = static_cast<double>(value);
        } else if constexpr (std::is_signed_v<T>) {
            kind = Kind::Signed;
            whole = static_cast<std::int64_t>(value);
        } else {
            kind = Kind::Unsigned;
            count = static_cast<std::uint64_t>(value);
        }
    }

    std::string_view key;
    Kind kind = Kind::Text;
    std::string_view text;
    bool flag = false;
    std::int64_t whole = 0;
    std::uint64_t count = 0;
    double real = 0;
};

// The fields as one JSON object (an empty list as a null value, as `{}`
// makes one); a key given twice keeps its first value.
void Emit(std::string_view kind, std::initializer_list<Field> fields);
}  // namespace rs::Trace
