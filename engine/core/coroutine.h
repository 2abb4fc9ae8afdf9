// engine/core/coroutine.h
// <coroutine>, or, where the standard library has only the coroutine
// support of its Coroutines TS (libc++ 13, which the browser build's
// toolchain ships), the same names brought into std from
// std::experimental. The compiler's support is the same either way.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

// Symmetric transfer (an await_suspend returning the coroutine to run next)
// is compiled as a tail call, which WebAssembly without its tail-call
// feature cannot make. There an await_suspend returns void and resumes the
// next coroutine itself, touching nothing of its own awaiter afterwards.
#if defined(__wasm__) && !defined(__wasm_tail_call__)
#define RS_COROUTINE_TRANSFER 0
#else
#define RS_COROUTINE_TRANSFER 1
#endif

namespace rs {
#if RS_COROUTINE_TRANSFER
using SuspendResult = std::coroutine_handle<>;
#else
using SuspendResult = void;
#endif
}  // namespace rs
