// engine/services/analytics.h
// The analytics service: initialised once at start-up, then told about level
// progression (start, complete or fail, with one progression name such as
// the level number "3"). Every event is also written to the run's trace as
// "analytics" {status, name}. An event sent before Initialize() is logged as
// a warning and still kept.
//
// The local service appends each event as one JSON line to analytics.jsonl
// in the data folder (data_dir.h):
//   {"event":"progression","status":"start","name":"1"}
// and never reaches a network. A real backend replaces it with SetBackend.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace rs::Analytics {

enum class Progression { Start, Complete, Fail };
// "start", "complete", "fail": the status as written and traced.
const char* StatusName(Progression status);

// What a service does with the calls. The checks (initialised or not), the
// warning and the trace stay in front of it.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void Initialize() = 0;
    virtual void ProgressionEvent(Progression status, const std::string& name) = 0;
};
// Installs a backend; null puts back the local one.
void SetBackend(std::unique_ptr<Backend> backend);

void Initialize();
bool IsInitialized();
void ProgressionEvent(Progression status, const std::string& name);

// The events of this process so far, in order.
struct SentEvent {
    Progression status;
    std::string name;
    bool beforeInitialize;
};
const std::vector<SentEvent>& SentEvents();

// Forgets initialisation and the events sent (tests); the backend stays.
void Reset();

}  // namespace rs::Analytics
