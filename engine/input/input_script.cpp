// engine/input/input_script.cpp
#include "engine/input/input_script.h"

#include <sys/stat.h>

#include <algorithm>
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

}  // namespace

InputScript InputScript::Parse(const Json& j, const std::string& file) {
    InputScript script;
    script.file = file;
    if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
        throw InputScriptError(file + ": expected {\"events\": [...]}");
    for (auto& [key, value] : j.items())
        if (key != "events") Fail(file, Short(key), "unknown key (expected events)");
    const Json& list = j["events"];
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        std::string at = "events[" + std::to_string(i) + "]";
        if (!e.is_object()) Fail(file, at, "expected an object, got " + Short(e));
        ScriptEvent ev;
        if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0)
            Fail(file, at + ".t", "expected a time in seconds from 0");
        ev.t = e["t"].get<double>();
        // Counting the kinds catches both an event with none and one that mixes them, such as a
        // key with a click.
        int kinds = int(e.contains("pointer")) + int(e.contains("key")) + int(e.contains("click"));
        if (kinds != 1) Fail(file, at, "an event has exactly one of \"pointer\", \"key\", \"click\"");
        // Each branch lists the keys its kind accepts, and the loop at the end refuses the rest;
        // null entries are unused places. For example, {"t": 1, "key": "W", "x": 5} as the first
        // event fails at events[0].x.
        const char* allowed[6] = {"t", nullptr, nullptr, nullptr, nullptr, nullptr};
        if (e.contains("pointer")) {
            allowed[1] = "pointer", allowed[2] = "x", allowed[3] = "y", allowed[4] = "button";
            const Json& p = e["pointer"];
            // A value that is not a string becomes empty text, matches no case and ends in the
            // Fail below.
            std::string what = p.is_string() ? p.get<std::string>() : "";
            if (what == "down")
                ev.kind = ScriptEvent::PointerDown;
            else if (what == "move")
                ev.kind = ScriptEvent::PointerMove;
            else if (what == "up")
                ev.kind = ScriptEvent::PointerUp;
            else
                Fail(file, at + ".pointer", "expected \"down\", \"move\" or \"up\", got " + Short(p));
            // The comparison is true when exactly one of the two is there. A move must give a
            // position; a press or release may leave it out, and hasPosition is then not set here.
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
            // 31 characters is the longest name the input state stores whole, so a longer one is
            // refused here rather than cut there.
            if (!k.is_string() || k.get<std::string>().empty() || k.get<std::string>().size() > 31)
                Fail(file, at + ".key", "expected a key name such as \"W\" or \"Space\"");
            ev.name = k.get<std::string>();
            // A press is the default; an explicit "press" passes through the checks below and
            // leaves it as it is.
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
    // The sort is stable, so events with equal times keep their file order: a down and an up both
    // at 0.5 stay in the order written.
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
