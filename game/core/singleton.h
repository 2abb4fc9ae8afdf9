// game/core/singleton.h
// Singleton<T>: the looked-up single instance. T derives from
// Singleton::Singleton<T> and gets a static Instance() that finds the first
// component of type T on an active scene object, caches it and reuses the
// cache until that component is destroyed. The cache is kept by the current
// engine (one slot per T), so a new engine or test harness starts with none.
//
// The class lives in the name scope `Singleton`, as the game names it. C++
// does not let a namespace and a class template share one name in the same
// scope, so there is no global alias: code outside a derived class writes
// Singleton::Singleton<T>::Instance() or simply T::Instance(); inside a class
// derived from any Singleton<X>, the injected class name makes the short form
// Singleton<T>::Instance() work as well.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace Singleton {

// The class name of T without its namespaces, as the lookup error names it.
template <class T>
constexpr std::string_view SingletonTypeName() {
    std::string_view n = rs::TypeNameOf<T>();
    auto colon = n.rfind("::");
    if (colon != std::string_view::npos) n.remove_prefix(colon + 2);
    return n;
}

// One cached lookup of the first component of type T on an active scene
// object. A hit is a lock, a liveness test and a copy of the cached
// reference: no search and no allocation. Main thread; the lock never
// contends. A miss logs "В сцене не найдено синглтона" with missingName.
template <class T>
class Lookup {
public:
    static rs::Ref<T> Find(std::string_view missingName) {
        std::lock_guard<std::mutex> hold(_lock);
        if (!rs::Engine::Exists()) {
            LogMissing(missingName);
            return {};
        }
        rs::Engine& engine = rs::Engine::Get();
        rs::RefBase& cached = engine.InstanceSlot(Slot());
        if (T* hit = static_cast<T*>(cached.object())) return rs::Ref<T>(hit);
        // Searching throws nothing of ours; the guard releases the lock on
        // every path anyway.
        T* found = engine.scene().template FindFirstActive<T>();
        cached.Reset(found);
        if (!found) LogMissing(missingName);
        return rs::Ref<T>(found);
    }

private:
    static void LogMissing(std::string_view missingName) {
        std::string line = "В сцене не найдено синглтона";
        line += missingName;
        rs::Log::Error(line);
    }
    // The engine's cache slot for T, taken at the first lookup.
    static size_t Slot() {
        static const size_t slot = rs::Engine::NextInstanceSlot();
        return slot;
    }
    // One lock per T; it is made when the class for T is first used.
    static inline std::mutex _lock;
};

// Base is the component class T stands on: rs::Component, or an interface
// of the game's floor that is itself a component (GameManager stands on
// LevelRun).
template <class T, class Base = rs::Component>
class Singleton : public Base {
public:
    // The live T of the scene, or an empty reference with an error line.
    static rs::Ref<T> Instance() { return Lookup<T>::Find(SingletonTypeName<T>()); }

protected:
    Singleton() = default;
};

}  // namespace Singleton
