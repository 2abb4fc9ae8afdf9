// engine/io/scene_loader.cpp
// The two-pass reader of scene and template files, the detached copy used
// for template instances, and the template cache.
#include "engine/io/scene_loader.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/reflect_json.h"
#include "engine/io/asset_store.h"
#include "engine/io/object_builder.h"

namespace rs {

// ---- detached copies ---------------------------------------------------------

GameObject& ObjectBuilder::CloneDetached(Scene& scene, const GameObject& original, Transform* parent) {
    return scene.CopyDetached(original, parent);
}

bool ObjectBuilder::KeptAcrossLoads(const GameObject& g) {
    // The flag is read from the root, so every object of a tree gives the same answer.
    return g.transform().root().gameObject().dontDestroyOnLoad_;
}

// ---- the file reader ---------------------------------------------------------

namespace {

using Json = nlohmann::json;

// Object paths and keys in messages: at most this many characters, cut in the middle.
constexpr size_t kLongestPath = 160;

// A key as a message names it: an empty key reads as "" rather than vanishing.
std::string KeyShown(const std::string& key) { return key.empty() ? "\"\"" : key; }

// A file value in a message: short, cut in the middle when long.
std::string ShortValue(const Json& v) {
    return CutMiddle(v.dump(-1, ' ', false, Json::error_handler_t::replace), 80);
}

constexpr const char* kObjectKeys[] = {"name",  "active",     "tag",      "layer",    "position", "rotation",
                                       "scale", "components", "children", "template", "override"};
// Narrower than kObjectKeys: an override cannot add components or children or swap the template.
// Any key not listed here is taken as a component type by ApplyOverride.
constexpr const char* kOverrideObjectKeys[] = {"name",     "active",   "tag",  "layer",
                                               "position", "rotation", "scale"};

template <size_t N>
bool OneOf(const std::string& key, const char* const (&keys)[N]) {
    return std::find_if(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; }) !=
           std::end(keys);
}

template <size_t N>
std::string ListOf(const char* const (&keys)[N]) {
    std::string s;
    for (const char* k : keys) s += (s.empty() ? "" : ", ") + std::string(k);
    return s;
}

// Gives the field list for the "unknown field" message, with "none" for a type that has no fields.
std::string FieldNames(const TypeInfo& t) {
    std::string s;
    for (auto& f : t.fields()) s += (s.empty() ? "" : ", ") + f.name;
    return s.empty() ? "none" : s;
}

// Value kinds of object keys read without a file context.
class NoRefs : public LoadContext {
public:
    // ApplyObjectKeys must hand ValueTraits a context, but flags, texts, numbers and vectors need
    // no lookup. Should one be asked for, the FieldError becomes an ordinary load message there.
    GameObject* ResolveObject(const std::string&) override { throw FieldError("no references here"); }
    GameObject* LoadTemplate(const std::string&) override { throw FieldError("no references here"); }
    std::shared_ptr<Asset> LoadAsset(const std::string&) override { throw FieldError("no references here"); }
};

class FileLoader : public LoadContext {
public:
    FileLoader(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

    GameObject& Run(const Json& doc) {
        try {
            if (!doc.is_object())
                Fail("", "",
                     "expected an object {\"format\": ..., \"root\": {...}}, got " + detail::JsonKind(doc));
            for (auto& [key, value] : doc.items()) {
                if (key == "format") {
                    if (value != "railshot-scene/1")
                        Fail("", "format", "expected \"railshot-scene/1\", got " + ShortValue(value));
                } else if (key != "root") {
                    Fail("", KeyShown(key), "unknown key (expected format, root)");
                }
            }
            if (!doc.contains("root"))
                Fail("", "root", "missing: a file holds one tree of objects under \"root\"");
            Build(doc["root"], nullptr, "root", 1);
            CheckCounts();
            ReadFields();
        } catch (...) {
            if (root_) scene_.DestroyImmediate(*root_);
            throw;
        }
        return *root_;
    }

    // LoadContext: references inside this file.
    GameObject* ResolveObject(const std::string& path) override {
        // Paths leave out the root's name: "." is the root, and "./Arm/Hand" and "Arm/Hand" find
        // the same object. An empty path, or "./" alone, is an error and does not mean the root.
        if (path == ".") return root_;
        std::string_view p = path;
        if (p.rfind("./", 0) == 0) p.remove_prefix(2);
        if (!p.empty())
            if (Transform* t = root_->transform().Find(p)) return &t->gameObject();
        throw FieldError("no object at path \"" + path + "\" (paths start below the root \"" + root_->name() +
                         "\"; \".\" is the root)");
    }
    // A template not yet cached is read here by a FileLoader of its own, in the middle of this
    // file's second pass.
    GameObject* LoadTemplate(const std::string& name) override { return &TemplateCache::Current().Get(name); }
    std::shared_ptr<Asset> LoadAsset(const std::string& name) override {
        return AssetStore::Current().Load(name);
    }

private:
    // A component with the JSON object that holds its values, kept until all objects of the file
    // exist. The pointer refers to the caller's document and owns nothing.
    struct PendingFields {
        Component* component;
        const Json* json;
        bool componentEntry;  // an entry of "components" (its "type" and "enabled" are not fields)
    };

    [[noreturn]] void Fail(const std::string& where, const std::string& field,
                           const std::string& message) const {
        // A path 256 objects deep or a megabyte-long key still reads as one short line.
        std::string m = file_;
        if (!where.empty()) m += ": " + CutMiddle(where, kLongestPath);
        if (!field.empty()) m += ": " + CutMiddle(field, kLongestPath);
        throw LoadError(m + ": " + message);
    }

    // An error from a template file used here: its own message, then where.
    [[noreturn]] void Nested(const LoadError& e, const std::string& where, const std::string& field) const {
        // The inner message already names the template file with the place of the error, so it
        // stays in front and this file is added as the user; a chain of templates adds one such
        // note per level.
        throw LoadError(std::string(e.what()) + " (used by " + file_ + ": " + where + ": " + field + ")");
    }

    GameObject& Build(const Json& j, Transform* parent, const std::string& hint, size_t depth) {
        if (depth > kMaxObjectDepth)
            Fail(hint, "children",
                 "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        if (!j.is_object()) Fail(hint, "", "expected an object, got " + detail::JsonKind(j));
        for (auto& [key, value] : j.items())
            if (!OneOf(key, kObjectKeys))
                Fail(hint, KeyShown(key), "unknown key (expected one of: " + ListOf(kObjectKeys) + ")");

        GameObject* made = nullptr;
        if (j.contains("template")) {
            const Json& t = j["template"];
            if (!t.is_string())
                Fail(hint, "template", "expected a template name, got " + detail::JsonKind(t));
            GameObject* proto = nullptr;
            try {
                proto = &TemplateCache::Current().Get(t.get<std::string>());
            } catch (const FieldError& e) {
                Fail(hint, "template", e.what());
            } catch (const LoadError& e) {
                Nested(e, hint, "template");
            }
            made = &ObjectBuilder::CloneDetached(scene_, *proto, parent);
        } else {
            if (!j.contains("name")) Fail(hint, "name", "missing: every object has a name");
            if (j.contains("override")) Fail(hint, "override", "only a template instance has overrides");
            made = &scene_.CreateDetached("");
            if (parent) made->transform().SetParent(parent, false);
        }
        if (!root_) root_ = made;
        GameObject& go = *made;

        ApplyObjectKeys(go, j, hint);
        std::string where = go.Path();
        if (j.contains("override")) ApplyOverride(go, j["override"], where);
        if (j.contains("components")) AddComponents(go, j["components"], where);
        if (j.contains("children")) {
            const Json& kids = j["children"];
            if (!kids.is_array())
                Fail(where, "children", "expected a list of objects, got " + detail::JsonKind(kids));
            for (size_t i = 0; i < kids.size(); ++i)
                Build(kids[i], &go.transform(), where + "/children[" + std::to_string(i) + "]", depth + 1);
        }
        return go;
    }

    // name, active, tag, layer, position, rotation, scale.
    void ApplyObjectKeys(GameObject& go, const Json& j, const std::string& hint) {
        if (j.contains("name")) {
            const Json& n = j["name"];
            if (!n.is_string() || n.get<std::string>().empty())
                Fail(hint, "name", "expected a non-empty text, got " + n.dump());
            // Find splits paths at '/', so a name holding one could not be reached by a reference.
            if (n.get<std::string>().find('/') != std::string::npos)
                Fail(hint, "name", "a name cannot hold '/' (it separates path parts)");
            go.SetName(n.get<std::string>());
        }
        // Taken after the rename, so the messages below show the new name.
        std::string where = go.Path();
        NoRefs none;
        // Returns false and leaves value alone when the key is absent; the type of value picks the
        // ValueTraits that reads it. A bad value is reported with the key put in front of the
        // position inside it.
        auto read = [&](const char* key, auto& value) {
            if (!j.contains(key)) return false;
            try {
                ValueTraits<std::decay_t<decltype(value)>>::Load(value, j[key], none);
            } catch (const FieldError& e) {
                Fail(where, e.Prefixed(key).where(), e.what());
            }
            return true;
        };
        bool active = true;
        if (read("active", active)) go.SetActive(active);
        std::string tag;
        if (read("tag", tag)) go.SetTag(tag);
        int layer = 0;
        if (read("layer", layer)) {
            if (layer < 0 || layer > 31)
                Fail(where, "layer", "expected a layer from 0 to 31, got " + std::to_string(layer));
            go.SetLayer(layer);
        }
        // One vector serves all three keys. Each setter runs only if its own key was read, so a
        // position cannot slip into the rotation or scale.
        Vec3 v{0, 0, 0};
        if (read("position", v)) go.transform().SetLocalPosition(v);
        if (read("rotation", v)) go.transform().SetLocalEulerAngles(v);
        if (read("scale", v)) go.transform().SetLocalScale(v);
    }

    // Works in two rounds: the first finds all target objects, the second applies the settings.
    // Object keys take effect at once, while component fields are queued for ReadFields like those
    // of any other component.
    void ApplyOverride(GameObject& instance, const Json& o, const std::string& where) {
        if (!o.is_object()) Fail(where, "override", "expected {\"path\": {...}}, got " + detail::JsonKind(o));
        // Paths are found before any override renames an object.
        std::vector<std::pair<GameObject*, const Json*>> targets;
        // With {"Arm": {"name": "Limb"}, "Arm/Hand": {...}}, renaming during this loop would make
        // the second path fail, since "Arm" comes first and would be gone.
        for (auto& [path, settings] : o.items()) {
            GameObject* target = &instance;
            if (path != ".") {
                Transform* t = instance.transform().Find(path);
                if (!t) Fail(where, "override." + path, "no object at that path in the instance");
                target = &t->gameObject();
            }
            if (!settings.is_object())
                Fail(
                    where, "override." + path,
                    "expected {\"Component\": {fields}, \"active\": ...}, got " + detail::JsonKind(settings));
            targets.emplace_back(target, &settings);
        }
        for (auto& [target, settings] : targets) {
            std::string at = target->Path();
            // Object keys are gathered in a copy and applied after the entry's components are
            // matched. The copy may be local because ApplyObjectKeys reads it before returning,
            // unlike the component values, which are queued by address.
            Json objectKeys = Json::object();
            for (auto& [key, value] : settings->items()) {
                if (OneOf(key, kOverrideObjectKeys)) {
                    objectKeys[key] = value;
                    continue;
                }
                Component* found = nullptr;
                // Takes the first component of the type; a second one of the same type on the
                // object cannot be addressed by an override.
                for (auto& c : target->components())
                    if (c->typeName() == key) {
                        found = c.get();
                        break;
                    }
                // Tells a misspelled key apart from a real component type that this object lacks.
                if (!found) {
                    if (!TypeRegistry::Get().FindComponent(key))
                        Fail(at, "override." + key,
                             "unknown component type or object key (object keys: " +
                                 ListOf(kOverrideObjectKeys) + ")");
                    Fail(at, "override." + key, "the object has no " + key + " component");
                }
                if (!value.is_object())
                    Fail(at, "override." + key, "expected {field: value}, got " + detail::JsonKind(value));
                // The false flag makes every key a field name here, so "type" can be overridden
                // directly, without "fields". The template's own values were loaded when it was
                // built, so these replace them.
                pending_.push_back({found, &value, false});
            }
            ApplyObjectKeys(*target, objectKeys, at);
        }
    }

    void AddComponents(GameObject& go, const Json& list, const std::string& where) {
        if (!list.is_array())
            Fail(where, "components", "expected a list of components, got " + detail::JsonKind(list));
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& entry = list[i];
            std::string at = "components[" + std::to_string(i) + "]";
            if (!entry.is_object())
                Fail(where, at, "expected {\"type\": name, fields...}, got " + detail::JsonKind(entry));
            if (!entry.contains("type") || !entry["type"].is_string())
                Fail(where, at + ".type", "missing: every component names its type");
            std::string type = entry["type"].get<std::string>();
            // The component is attached at once, in list order, and its fields follow in the
            // second pass; a null result means the type name is not known.
            Component* c = go.AddComponentByName(type);
            if (!c)
                Fail(where, at + ".type",
                     "unknown component type \"" + type + "\" (railshot --list-components lists them)");
            if (entry.contains("enabled")) {
                // "enabled" is set in this pass because it belongs to the entry and refers to no
                // other object.
                if (!entry["enabled"].is_boolean())
                    Fail(where, type + ".enabled", "expected a flag, got " + entry["enabled"].dump());
                c->SetEnabled(entry["enabled"].get<bool>());
            }
            pending_.push_back({c, &entry, true});
        }
    }

    // Types with a most-per-file limit: counted over the whole tree, template
    // copies included, in file order; the first component past the limit
    // refuses the file.
    void CheckCounts() {
        std::vector<std::pair<const TypeInfo*, size_t>> counts;
        std::vector<const GameObject*> open{root_};
        while (!open.empty()) {
            const GameObject& go = *open.back();
            open.pop_back();
            for (auto& c : go.components()) {
                const TypeInfo* type = c->typeInfo();
                if (!type || type->mostPerFile() == 0) continue;
                auto it = std::find_if(counts.begin(), counts.end(), [&](auto& n) { return n.first == type; });
                if (it == counts.end()) it = counts.insert(counts.end(), {type, 0});
                if (++it->second > type->mostPerFile())
                    Fail(go.Path(), type->name,
                         "more than " + std::to_string(type->mostPerFile()) + " " + type->name +
                             " components in one file (template copies included); this is one too many");
            }
            const auto& kids = go.transform().children();
            for (size_t i = kids.size(); i-- > 0;) open.push_back(&kids[i]->gameObject());
        }
    }

    // Pass 2: every object exists, so references resolve anywhere in the file.
    // In a "components" entry, "type", "enabled" and "fields" are keys of the
    // entry; fields go beside them or inside "fields" (the only way to set a
    // field named like one of those keys, such as Image.type).
    void ReadFields() {
        // Runs in the order of queueing: for each object its overrides, then its own components,
        // then its children.
        for (auto& p : pending_) {
            const TypeInfo& type = *p.component->typeInfo();
            std::string where = p.component->gameObject().Path();
            for (auto& [key, value] : p.json->items()) {
                if (p.componentEntry && (key == "type" || key == "enabled" || key == "fields")) continue;
                ReadField(*p.component, type, where, key, value);
            }
            if (!p.componentEntry || !p.json->contains("fields")) continue;
            const Json& nested = (*p.json)["fields"];
            if (!nested.is_object())
                Fail(where, type.name + ".fields", "expected {field: value}, got " + detail::JsonKind(nested));
            for (auto& [key, value] : nested.items()) {
                // A field given in both places has no clear winner and is refused. The three entry
                // keys are exempt because they mean something else outside: {"type": "Image",
                // "fields": {"type": ...}} names the component and then sets its field.
                if (key != "type" && key != "enabled" && key != "fields" && p.json->contains(key))
                    Fail(where, type.name + "." + key, "given twice, beside \"fields\" and inside it");
                ReadField(*p.component, type, where, key, value);
            }
        }
    }

    void ReadField(Component& component, const TypeInfo& type, const std::string& where, const std::string& key,
                   const Json& value) {
        const FieldDesc* f = type.FindField(key);
        std::string field = type.name + "." + key;
        if (!f) Fail(where, KeyShown(field), "unknown field (fields of " + type.name + ": " + FieldNames(type) + ")");
        try {
            f->load(detail::ToVoid<Object>(&component), value, *this);
        } catch (const FieldError& e) {
            Fail(where, e.Prefixed(field).where(), e.what());
        } catch (const LoadError& e) {
            Nested(e, where, field);
        } catch (const std::exception& e) {
            Fail(where, field, e.what());
        }
    }

    Scene& scene_;
    std::string file_;
    // Null until Build makes the first object; both the cleanup in Run and reference lookup start
    // from it.
    GameObject* root_ = nullptr;
    std::vector<PendingFields> pending_;
};

}  // namespace

GameObject& BuildTreeDetached(Scene& scene, const nlohmann::json& file, const std::string& displayName) {
    FileLoader loader(scene, displayName);
    return loader.Run(file);
}

GameObject& LoadTreeDetached(Scene& scene, const std::string& path) {
    // The document is a local that lives through the whole build, as the loader's queued pointers
    // require.
    Json doc = ReadJsonFile(path);
    return BuildTreeDetached(scene, doc, Content::DisplayName(path));
}

GameObject& LoadIntoScene(Scene& scene, const std::string& path) {
    GameObject& root = LoadTreeDetached(scene, path);
    // Attached only after the whole file was read, so a file that fails leaves the scene without
    // any of its objects.
    scene.Attach(root);
    return root;
}

// ---- templates ---------------------------------------------------------------

TemplateCache& TemplateCache::Current() { return Engine::Get().System<TemplateCache>(); }

bool TemplateCache::IsLoaded(const std::string& name) const {
    // An entry can remain after its object was destroyed; the reference then tests false and the
    // template counts as not loaded.
    auto it = loaded_.find(name);
    return it != loaded_.end() && it->second;
}

// Returns the cached tree while it is alive, else reads the file. A bad or missing name, a cycle
// or too much nesting throws FieldError, which callers tie to the field that used the name; errors
// inside the file arrive as LoadError. A failed load is not cached, so the next call tries again.
GameObject& TemplateCache::Get(const std::string& name) {
    auto it = loaded_.find(name);
    if (it != loaded_.end() && it->second) return *it->second;
    if (std::string why = Content::CheckName(name); !why.empty())
        throw FieldError("template name \"" + name + "\" refused: " + why);
    std::string path = Content::PathOf("templates", name, "template");
    if (!FileExists(path))
        throw FieldError("no template \"" + name + "\" (" + Content::DisplayName(path) +
                         (PathExists(path) ? " is not a regular file)" : " not found)"));
    // loading_ lists the templates being read, outermost first. If A uses B and B uses A, the
    // second request for A is not cached yet, finds A in the list and stops here instead of
    // recursing without end.
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
        throw FieldError("template \"" + name + "\" contains itself");
    if (loading_.size() >= kMaxTemplateDepth)
        throw FieldError("templates use templates more than " + std::to_string(kMaxTemplateDepth) +
                         " levels deep (at \"" + name + "\")");
    loading_.push_back(name);
    GameObject* root = nullptr;
    try {
        root = &LoadTreeDetached(Engine::Get().scene(), path);
    } catch (...) {
        // The name must leave the list on failure too, or the next attempt would be refused as
        // containing itself.
        loading_.pop_back();
        throw;
    }
    loading_.pop_back();
    // The root carries the flag and the name, while every object below it gets a pointer to the
    // root, including those copied from other templates used inside this one.
    root->isTemplateRoot_ = true;
    root->templateName_ = name;
    struct Mark {
        static void Run(GameObject& g, GameObject& top) {
            for (Transform* c : g.transform().children()) {
                c->gameObject().templateRoot_ = &top;
                Run(c->gameObject(), top);
            }
        }
    };
    Mark::Run(*root, *root);
    // Stored last, after the marks are set, and replaces an entry whose object is gone.
    loaded_[name] = Ref<GameObject>(root);
    return *root;
}

namespace Templates {
// For callers that prefer a null result to an exception: any failure is logged and gives nullptr,
// so the result must be tested before use.
GameObject* Load(const std::string& name) {
    try {
        return &TemplateCache::Current().Get(name);
    } catch (const std::exception& e) {
        Log::Error(std::string("cannot load template: ") + e.what());
        return nullptr;
    }
}
}  // namespace Templates

}  // namespace rs
