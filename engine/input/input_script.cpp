// engine/input/input_script.cpp
#include "engine/input/input_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace rs {
namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& message) {
    throw InputScriptError(file + ": " + where + ": " + message);
}

float Number(const Json& e, const char* key, const std::string& file, const std::string& at) {
    if (!e[key].is_number()) Fail(file, at + "." + key, "expected a number, got " + e[key].dump());
    return e[key].get<float>();
}

}  // namespace

InputScript InputScript::Parse(const Json& j, const std::string& file) {
    InputScript script;
    script.file = file;
    if (!j.is_object() || !j.contains("events") || !j["events"].is_array())
        throw InputScriptError(file + ": expected {\"events\": [...]}");
    for (auto& [key, value] : j.items())
        if (key != "events") Fail(file, key, "unknown key (expected events)");
    const Json& list = j["events"];
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& e = list[i];
        std::string at = "events[" + std::to_string(i) + "]";
        if (!e.is_object()) Fail(file, at, "expected an object, got " + e.dump());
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
                Fail(file, at + ".pointer", "expected \"down\", \"move\" or \"up\", got " + p.dump());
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
                    Fail(file, at + ".action", "expected \"press\", \"down\" or \"up\", got " + a.dump());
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
            if (!known) Fail(file, at + "." + key, "unknown key for this event");
        }
        script.events.push_back(std::move(ev));
    }
    std::stable_sort(script.events.begin(), script.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.t < b.t; });
    return script;
}

InputScript InputScript::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path + ": cannot read the input script");
    std::stringstream ss;
    ss << in.rdbuf();
    Json j;
    try {
        j = Json::parse(ss.str());
    } catch (const Json::parse_error& e) {
        std::string m = e.what();
        size_t pos = m.find(" at line ");
        throw InputScriptError(path + ": " + (pos == std::string::npos ? m : m.substr(pos + 4)));
    }
    return Parse(j, path);
}

}  // namespace rs
