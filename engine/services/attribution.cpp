// engine/services/attribution.cpp
#include "engine/services/attribution.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/services/data_dir.h"

namespace rs::Attribution {

namespace {

// Turns the configured API key into a client handle and passes each connect on to the installed
// backend. ApiKey tries the environment first and the file second, GetClient refuses a key that is
// not valid, and Connect on the handle counts the call before it gives the key to the backend. One
// static State holds the backend and the current client; handles share that client, and so its
// counter. Messages name the source of a key and leave its value out.
class LocalAttribution : public Backend {
public:
    void Connect(const Key& key) override {
        Log::Info("Attribution: client connected (key from " + key.source() + ")");
    }
};

struct State {
    std::unique_ptr<Backend> backend = std::make_unique<LocalAttribution>();
    // Held as void because ClientState is private to Client and cannot be named here; GetClient, a
    // friend, casts it back.
    std::shared_ptr<void> client;  // Client::ClientState of the current key
};

State& S() {
    static State s;
    return s;
}

// attribution.json in the data folder. Its content never goes into a
// message: a broken file could hold the key.
Key KeyFromFile() {
    std::string path = services::DataFile("attribution.json");
    if (path.empty()) return {};
    std::ifstream in(path);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, a parse error comes back as a discarded value, so broken JSON
    // ends as a malformed key instead of a throw.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("key") || !j["key"].is_string())
        return Key::Malformed("attribution.json");
    return Key::From(j["key"].get<std::string>(), "attribution.json");
}

}  // namespace

struct Client::ClientState {
    Key key;
    int connects = 0;
};

bool IsWellFormedKey(std::string_view key) {
    if (key.size() != static_cast<size_t>(kKeyLength)) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

Key Key::From(std::string value, std::string source) {
    Key k;
    k.source_ = std::move(source);
    if (IsWellFormedKey(value)) {
        k.state_ = State::Valid;
        k.value_ = std::move(value);
    } else {
        // The rejected value is not stored, so secret() of a malformed key is empty.
        k.state_ = State::Malformed;
    }
    return k;
}

Key Key::Malformed(std::string source) {
    Key k;
    k.state_ = State::Malformed;
    k.source_ = std::move(source);
    return k;
}

Key ApiKey() {
    // A variable that is set but malformed still wins: the result is a malformed key, and the file
    // is not tried.
    if (const char* env = std::getenv("RAILSHOT_ATTRIBUTION_KEY"); env && *env)
        return Key::From(env, "RAILSHOT_ATTRIBUTION_KEY");
    return KeyFromFile();
}

void SetBackend(std::unique_ptr<Backend> backend) {
    S().backend = backend ? std::move(backend) : std::make_unique<LocalAttribution>();
}

Client GetClient(const Key& key) {
    switch (key.state()) {
        case Key::State::Missing:
            // A build without a key is the usual case off the stores: kept
            // off the console (still a warning in the trace).
            Log::WriteQuiet(LogLevel::Warning,
                "Attribution: no API key is configured (RAILSHOT_ATTRIBUTION_KEY or attribution.json in the "
                "data "
                "folder); no client");
            return {};
        case Key::State::Malformed:
            Log::Warning("Attribution: the API key from " + key.source() +
                         " is malformed (it must be 32 upper-case letters and digits); no client");
            return {};
        case Key::State::Valid:
            break;
    }
    auto current = std::static_pointer_cast<Client::ClientState>(S().client);
    if (!current || current->key.secret() != key.secret()) {
        current = std::make_shared<Client::ClientState>();
        current->key = key;
        S().client = current;
    }
    return Client(current);
}

void Client::Connect() {
    if (!state_) return;
    ++state_->connects;
    S().backend->Connect(state_->key);
}

int Client::connectCount() const { return state_ ? state_->connects : 0; }

void Reset() { S().client.reset(); }

}  // namespace rs::Attribution
