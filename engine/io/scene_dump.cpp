// engine/io/scene_dump.cpp
#include "engine/io/scene_dump.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/reflect_json.h"
#include "engine/io/object_builder.h"

namespace rs {
namespace {

using Json = nlohmann::json;

Json Vec(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }

// Appends to one flat list, a parent before its children; the nesting shows only in each object's
// "path".
void DumpTree(const GameObject& g, Json& out) {
    out.push_back(DumpObject(g));
    for (const Transform* c : g.transform().children()) DumpTree(c->gameObject(), out);
}

}  // namespace

Json DumpObject(const GameObject& g) {
    Json o;
    o["path"] = g.Path();
    o["name"] = g.name();
    o["active"] = g.activeSelf();
    o["activeInHierarchy"] = g.activeInHierarchy();
    o["tag"] = g.tag();
    o["layer"] = g.layer();
    o["position"] = Vec(g.transform().position());
    o["rotation"] = Vec(g.transform().eulerAngles());
    o["scale"] = Vec(g.transform().localScale());
    // KeptAcrossLoads looks at the root of the tree and would be true for its children as well, so
    // the parent test puts the key on the root alone. It is left out when not set.
    if (ObjectBuilder::KeptAcrossLoads(g) && !g.transform().parent()) o["dontDestroyOnLoad"] = true;
    PathSaveContext ctx;
    Json comps = Json::array();
    for (auto& c : g.components()) {
        // The transform's values are already given above as object keys.
        if (c.get() == &g.transform()) continue;
        Json cj;
        cj["type"] = c->typeName().empty() ? Json(nullptr) : Json(c->typeName());
        cj["enabled"] = c->enabled();
        Json fields = Json::object();
        // A component without type information still appears, with empty "fields".
        if (const TypeInfo* t = c->typeInfo()) {
            for (auto& f : t->fields()) {
                // A field whose save throws is written as {"error": text} in its own place, so one
                // bad value does not cost the rest of the dump.
                try {
                    fields[f.name] = f.save(detail::ToVoid<Object>(c.get()), ctx);
                } catch (const std::exception& e) {
                    fields[f.name] = Json{{"error", e.what()}};
                }
            }
        }
        cj["fields"] = fields;
        comps.push_back(cj);
    }
    o["components"] = comps;
    return o;
}

Json DumpScene(const Scene& scene) {
    Json d;
    d["format"] = "railshot-dump/1";
    d["scene"] = scene.name();
    // "frame" and "time" are left out when no engine exists, so a scene can be dumped without one.
    if (Engine::Exists()) {
        d["frame"] = Engine::Get().time().frameCount;
        d["time"] = Engine::Get().time().time;
    }
    Json objects = Json::array();
    for (const GameObject* r : scene.roots()) DumpTree(*r, objects);
    d["objects"] = objects;
    return d;
}

Json DescribeRegisteredTypes() {
    TypeRegistry::Get().BuildAll();
    std::vector<const TypeInfo*> types;
    for (auto& t : TypeRegistry::Get().all()) types.push_back(t.get());
    // One sort over all kinds is enough, since handing the types out in this order leaves each
    // group sorted.
    std::sort(types.begin(), types.end(),
              [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
    Json out;
    out["format"] = "railshot-components/1";
    // The lists are made up front so that a group without types prints as [] and not as a missing
    // key.
    out["components"] = Json::array();
    out["records"] = Json::array();
    out["assets"] = Json::array();
    // Any kind other than Component and Record lands in "assets".
    for (const TypeInfo* t : types) {
        const char* group = t->kind == TypeKind::Component ? "components"
                            : t->kind == TypeKind::Record  ? "records"
                                                           : "assets";
        out[group].push_back(t->Describe());
    }
    return out;
}

}  // namespace rs
