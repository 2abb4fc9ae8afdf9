// engine/input/input_script.cpp
#include "engine/input/input_script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <sstream>

namespace rs {
namespace {

using Json = nlohmann::json;

// Turns a JSON input script into a list of events ordered by time, and refuses bad input with an
// InputScriptError that names the file and the place. Load checks and reads the file, then hands
// the JSON to Parse, which validates the entries in file order and sorts them at the end. Fail
// does not return, so the code after a check can rely on what it tested.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& message) {
    throw InputScriptError(file + ": " + where + ": " + message);
}

// A bad value as shown in a message: short, whatever its size.
std::string Short(const Json& j) {
    // Lists and objects are named rather than written out, so a huge value is not turned into text
    // just for a message.
    if (j.is_structured()) return j.is_array() ? "a list" : "an object";
    // The replace handler swaps invalid UTF-8 for a substitute character; the strict default would
    // throw while the message is being built.
    std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    return s.size() <= 60 ? s : s.substr(0, 60) + "... (" + std::to_string(s.size()) + " characters)";
}
std::string Short(const std::string& key) { return key.size() <= 60 ? key : key.substr(0, 60) + "..."; }

float Number(const Json& e, const char* key, const std::string& file, const std::string& at) {
    // The caller must know the key exists, since reading a missing key from a const object is
    // undefined.
    if (!e[key].is_number()) Fail(file, at + "." + key, "expected a number, got " + Short(e[key]));
    double v = e[key].get<double>();
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(std::fabs(v) <= 1e9)) Fail(file, at + "." + key, "expected a screen position, got " + Short(e[key]));
    return static_cast<float>(v);
}

// A frame time as the command takes it: above 0, at most 1 second.
bool FrameTime(const Json& v) {
    return v.is_number() && v.get<double>() > 0 && v.get<double>() <= 1;
}

void ParseHeader(const Json& j, const std::string& file, InputScript& script) {
    if (j.contains("seed")) {
        const Json& v = j["seed"];
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 0xffffffffLL)
            Fail(file, "seed", "expected a whole number from 0 to 4294967295, got " + Short(v));
        script.hasSeed = true;
        script.seed = static_cast<uint32_t>(v.get<long long>());
    }
    if (j.contains("fixedDt")) {
        if (!FrameTime(j["fixedDt"]))
            Fail(file, "fixedDt", "expected seconds per frame, above 0 and at most 1, got " + Short(j["fixedDt"]));
        script.fixedDt = j["fixedDt"].get<float>();
    }
    if (j.contains("frameTimes")) {
        const Json& list = j["frameTimes"];
        if (!list.is_array()) Fail(file, "frameTimes", "expected a list of seconds per frame");
        script.frameTimes.reserve(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            // A measured frame may be empty or long (the window was dragged):
            // the engine caps what a frame plays, the file keeps what it took.
            const Json& v = list[i];
            if (!v.is_number() || !(v.get<double>() >= 0) || v.get<double>() > 3600)
                Fail(file, "frameTimes[" + std::to_string(i) + "]",
                     "expected seconds, from 0 to 3600, got " + Short(v));
            script.frameTimes.push_back(list[i].get<float>());
        }
    }
    if (j.contains("frames")) {
        const Json& v = j["frames"];
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > (1LL << 40))
            Fail(file, "frames", "expected a whole number of frames from 0, got " + Short(v));
        script.frames = static_cast<long>(v.get<long long>());
    }
    if (!script.frameTimes.empty() && script.frames > static_cast<long>(script.frameTimes.size()))
        Fail(file, "frames",
             "the session ran " + std::to_string(script.frames) + " frames but frameTimes holds " +
                 std::to_string(script.frameTimes.size()));
    if (j.contains("scene")) {
        // A name of the scene list only: a script from elsewhere must not
        // make the game read files outside its content folder.
        const Json& v = j["scene"];
        const std::string name = v.is_string() ? v.get<std::string>() : std::string();
        bool plain = !name.empty() && name.size() <= 128;
        for (char c : name) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
        if (!plain) Fail(file, "scene", "expected the name of a scene of the scene list, got " + Short(v));
        script.scene = name;
    }
    if (j.contains("size")) {
        const Json& v = j["size"];
        auto side = [](const Json& n) {
            return n.is_number_integer() && n.get<long long>() > 0 && n.get<long long>() <= 8192;
        };
        if (!v.is_array() || v.size() != 2 || !side(v[0]) || !side(v[1]))
            Fail(file, "size", "expected [width, height] in pixels, each from 1 to 8192");
        script.width = v[0].get<int>();
        script.height = v[1].get<int>();
    }
    if (j.contains("prefs")) {
        const Json& v = j["prefs"];
        if (!v.is_object()) Fail(file, "prefs", "expected {\"key\": whole number, ...}, got " + Short(v));
        for (auto& [key, value] : v.items())
            if (!value.is_number_integer() || value.get<long long>() < INT32_MIN ||
                value.get<long long>() > INT32_MAX)
                Fail(file, "prefs." + Short(key), "expected a whole number, got " + Short(value));
        script.prefs = v;
    }
}

}  // namespace

Json InputScript::ToJson() const {
    Json j = Json::object();
    if (hasSeed) j["seed"] = seed;
    if (fixedDt > 0) j["fixedDt"] = fixedDt;
    if (!frameTimes.empty()) j["frameTimes"] = frameTimes;
    if (frames >= 0) j["frames"] = frames;
    if (!scene.empty()) j["scene"] = scene;
    if (width > 0 && height > 0) j["size"] = {width, height};
    if (prefs.is_object()) j["prefs"] = prefs;
    Json list = Json::array();
    for (const ScriptEvent& e : events) {
        Json o = {{"t", e.t}};
        switch (e.kind) {
            case ScriptEvent::PointerDown:
            case ScriptEvent::PointerUp:
            case ScriptEvent::PointerMove:
                o["pointer"] = e.kind == ScriptEvent::PointerDown ? "down" : e.kind == ScriptEvent::PointerUp ? "up" : "move";
                if (e.hasPosition || e.kind == ScriptEvent::PointerMove) {
                    o["x"] = e.position.x;
                    o["y"] = e.position.y;
                }
                if (e.button != 0) o["button"] = e.button;
                break;
            case ScriptEvent::KeyPress:
            case ScriptEvent::KeyDown:
            case ScriptEvent::KeyUp:
                o["key"] = e.name;
                if (e.kind != ScriptEvent::KeyPress) o["action"] = e.kind == ScriptEvent::KeyDown ? "down" : "up";
                break;
            case ScriptEvent::Click:
                o["click"] = e.name;
                break;
        }
        list.push_back(std::move(o));
    }
    j["events"] = std::move(list);
    return j;
}

std::string InputScript::ToText() const {
    Json j = ToJson();
    auto dump = [](const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); };
    std::string text = "{";
    for (auto& [key, value] : j.items()) {
        if (key == "events") continue;
        text += dump(key) + ": " + dump(value) + ",\n ";
    }
    text += "\"events\": [";
    const Json& list = j["events"];
    for (size_t i = 0; i < list.size(); ++i) text += (i ? ",\n  " : "\n  ") + dump(list[i]);
    text += list.empty() ? "]}\n" : "\n]}\n";
    return text;
}

InputScript InputScript::Parse(const Json& j, const std::string& file) {
    InputScript script;
    script.file = file;
    if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
        throw InputScriptError(file + ": expected {\"events\": [...]}");
    static constexpr const char* kTopKeys[] = {"events", "seed", "fixedDt", "frameTimes", "frames",
                                                "scene",  "size", "prefs"};
    for (auto& [key, value] : j.items()) {
        bool known = false;
        for (const char* k : kTopKeys) known = known || key == k;
        if (!known)
            Fail(file, Short(key),
                 "unknown key (expected events, seed, fixedDt, frameTimes, frames, scene, size, prefs)");
    }
    ParseHeader(j, file, script);
    const Json& list = j["events"];
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        std::string at = "events[" + std::to_string(i) + "]";
        if (!e.is_object()) Fail(file, at, "expected an object, got " + Short(e));
        ScriptEvent ev;
        if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0)
            Fail(file, at + ".t", "expected a time in seconds from 0");
        ev.t = e["t"].get<double>();
        int kinds = int(e.contains("pointer")) + int(e.contains("key")) + int(e.contains("click"));
        if (kinds != 1) Fail(file, at, "an event has exactly one of \"pointer\", \"key\", \"click\"");
        const char* allowed[6] = {"t", nullptr, nullptr, nullptr, nullptr, nullptr};
        if (e.contains("pointer")) {
            allowed[1] = "pointer", allowed[2] = "x", allowed[3] = "y", allowed[4] = "button";
            const Json& p = e["pointer"];
            std::string what = p.is_string() ? p.get<std::string>() : "";
            if (what == "down")
                ev.kind = ScriptEvent::PointerDown;
            else if (what == "move")
                ev.kind = ScriptEvent::PointerMove;
            else if (what == "up")
                ev.kind = ScriptEvent::PointerUp;
            else
                Fail(file, at + ".pointer", "expected \"down\", \"move\" or \"up\", got " + Short(p));
            if (e.contains("x") != e.contains("y")) Fail(file, at, "a position needs both \"x\" and \"y\"");
            if (e.contains("x")) {
                ev.hasPosition = true;
                ev.position = {Number(e, "x", file, at), Number(e, "y", file, at)};
            } else if (ev.kind == ScriptEvent::PointerMove) {
                Fail(file, at, "a move needs \"x\" and \"y\"");
            }
            if (e.contains("button")) {
                const Json& b = e["button"];
                if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 2)
                    Fail(file, at + ".button", "expected 0 (primary), 1 (secondary) or 2");
                ev.button = b.get<int>();
            }
        } else if (e.contains("key")) {
            allowed[1] = "key", allowed[2] = "action";
            const Json& k = e["key"];
            if (!k.is_string() || k.get<std::string>().empty() || k.get<std::string>().size() > 31)
                Fail(file, at + ".key", "expected a key name such as \"W\" or \"Space\"");
            ev.name = k.get<std::string>();
            ev.kind = ScriptEvent::KeyPress;
            if (e.contains("action")) {
                const Json& a = e["action"];
                std::string what = a.is_string() ? a.get<std::string>() : "";
                if (what == "down")
                    ev.kind = ScriptEvent::KeyDown;
                else if (what == "up")
                    ev.kind = ScriptEvent::KeyUp;
                else if (what != "press")
                    Fail(file, at + ".action", "expected \"press\", \"down\" or \"up\", got " + Short(a));
            }
        } else {
            allowed[1] = "click";
            const Json& c = e["click"];
            if (!c.is_string() || c.get<std::string>().empty())
                Fail(file, at + ".click", "expected an object name");
            ev.name = c.get<std::string>();
            ev.kind = ScriptEvent::Click;
        }
        for (auto& [key, value] : e.items()) {
            bool known = false;
            for (const char* a : allowed)
                if (a && key == a) known = true;
            if (!known) Fail(file, at + "." + Short(key), "unknown key for this event");
        }
        script.events.push_back(std::move(ev));
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.t < b.t; });
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    // Only regular files of a bounded size: a device such as /dev/zero never ends.
    struct stat st {};
    // A failing stat is not reported here; a missing file is caught when the stream fails to open.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw InputScriptError(path + ": cannot read the input script (not a regular file)");
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kMaxBytes)
        throw InputScriptError(path + ": cannot read the input script (more than " + std::to_string(kMaxBytes) +
                               " bytes)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot read the input script");
    std::stringstream ss;
    ss << in.rdbuf();
    Json j;
    try {
        j = Json::parse(ss.str());
    } catch (const Json::exception& e) {
        std::string m = e.what();
        size_t pos = m.find(" at line ");
        throw InputScriptError(path + ": " + (pos == std::string::npos ? m : m.substr(pos + 4)));
    }
    // The path goes along as the script's name, so errors in the content name the file as well.
    return Parse(j, path);
}

}  // namespace rs
