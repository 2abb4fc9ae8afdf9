// engine/services/attribution.h
// The install-attribution service: a client for the app's API key that is
// asked to connect at each app start and each return to the foreground.
//
//   rs::Attribution::GetClient(rs::Attribution::ApiKey()).Connect();
//
// The key is configuration, never code: the environment setting
// RAILSHOT_ATTRIBUTION_KEY, else attribution.json {"key": "..."} in the data
// folder. A key is 32 upper-case letters and digits. A missing or malformed
// key gives a warning and no client (Connect on it does nothing). No part
// of a key is ever written to a log line or the trace; the local service
// logs that it connected and never reaches a network. A real backend
// replaces it with SetBackend. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rs::Attribution {

constexpr int kKeyLength = 32;
// 32 characters, each A-Z or 0-9.
bool IsWellFormedKey(std::string_view key);

// An API key as configured. It has no way to be printed; backends read the
// value with secret() to send it.
class Key {
public:
    enum class State { Missing, Malformed, Valid };

    Key() = default;
    // `source` names where it came from in messages ("attribution.json").
    static Key From(std::string value, std::string source);
    static Key Malformed(std::string source);

    State state() const { return state_; }
    bool valid() const { return state_ == State::Valid; }
    const std::string& source() const { return source_; }
    // The key itself: for sending only, never for messages.
    const std::string& secret() const { return value_; }

private:
    State state_ = State::Missing;
    std::string value_;
    std::string source_;
};

// The configured key: RAILSHOT_ATTRIBUTION_KEY when set and not empty,
// else attribution.json in the data folder, else a missing key.
Key ApiKey();

// What a service does when a client connects.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void Connect(const Key& key) = 0;
};
// Installs a backend; null puts back the local one.
void SetBackend(std::unique_ptr<Backend> backend);

// A handle to the client of a key; empty when there is none.
class Client {
public:
    Client() = default;
    explicit operator bool() const { return state_ != nullptr; }
    // Asks the service to connect; does nothing on an empty handle.
    void Connect();
    // Connects asked of this client so far (0 on an empty handle).
    int connectCount() const;

private:
    friend Client GetClient(const Key& key);
    struct ClientState;
    explicit Client(std::shared_ptr<ClientState> s) : state_(std::move(s)) {}
    std::shared_ptr<ClientState> state_;
};

// The client for `key` (the same one each time for the same key), or an
// empty handle with a warning when the key is missing or malformed.
Client GetClient(const Key& key);

// Forgets the client (tests).
void Reset();

}  // namespace rs::Attribution
