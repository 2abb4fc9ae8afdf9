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

template <class T>
class Singleton : public rs::Component {
public:
    // The live T of the scene, or an empty reference with an error line.
    // A hit is a lock, a liveness test and a copy of the cached reference:
    // no search and no allocation. Main thread; the lock never contends.
    static rs::Ref<T> Instance() {
        std::lock_guard<std::mutex> hold(_lock);
        if (!rs::Engine::Exists()) {
            LogMissing();
            return {};
        }
        rs::Engine& engine = rs::Engine::Get();
        rs::RefBase& cached = engine.InstanceSlot(Slot());
        if (T* hit = static_cast<T*>(cached.object())) return rs::Ref<T>(hit);
        // Searching throws nothing of ours; the guard releases the lock on
        // every path anyway.
        T* found = engine.scene().template FindFirstActive<T>();
        cached.Reset(found);
        if (!found) LogMissing();
        return rs::Ref<T>(found);
    }

protected:
    Singleton() = default;

private:
    static void LogMissing() {
        std::string line = "В сцене не найдено синглтона";
        line += SingletonTypeName<T>();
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

}  // namespace Singleton
