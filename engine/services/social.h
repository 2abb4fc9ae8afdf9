// engine/services/social.h
// The social SDK: initialised once with two callbacks, then told about app
// activations.
//
//   if (!rs::Social::IsInitialized()) rs::Social::Init(onInitComplete, onHideUnity);
//   else rs::Social::ActivateApp();
//
// Both callbacks come later, on the main thread, never inside the call that
// caused them: the init-complete callback in the next frame (through the
// engine's delayed actions), the hide callback whenever the SDK's own
// screens cover the game (false) or leave it (true). The local SDK has no
// screens of its own, so only NotifyGameShown (a real backend, or a test)
// raises the hide callback. Callbacks that reach a component must hold it
// by a Ref. The local SDK logs activations and never reaches a network.
#pragma once

#include <functional>
#include <memory>

namespace rs::Social {

using InitDelegate = std::function<void()>;
using HideDelegate = std::function<void(bool isGameShown)>;

// What an SDK does. It calls done(success) once when it is ready, on any
// thread; the front hands the result to the main thread.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void Init(std::function<void(bool success)> done) = 0;
    virtual void ActivateApp() = 0;
};
// Installs a backend; null puts back the local one.
void SetBackend(std::unique_ptr<Backend> backend);

bool IsInitialized();
// Starts the SDK. A second call while one is under way or done is ignored
// with a warning.
void Init(InitDelegate onInitComplete, HideDelegate onHideUnity);
// Reports an app activation ("Social SDK: app activated"); before the SDK
// is initialised it is refused with a warning.
void ActivateApp();
int activationCount();

// The SDK's screens covered (false) or left (true) the game: the hide
// callback hears it later on the main thread. Any thread.
void NotifyGameShown(bool isGameShown);

// Forgets initialisation, callbacks and counts (tests); callbacks still on
// their way are dropped. The backend stays.
void Reset();

}  // namespace rs::Social
