// engine/services/data_dir.cpp
#include "engine/services/data_dir.h"

#include <cstdlib>

#include "engine/services/analytics.h"
#include "engine/services/attribution.h"
#include "engine/services/social.h"

namespace rs::services {

namespace {
// Keeps the data folder's path in one static string and builds file paths from it. An empty path
// means no folder, and DataFile then returns empty too. DefaultDataDir only computes a path; the
// caller has to pass it to SetDataDir.
std::string& Dir() {
    static std::string dir;
    return dir;
}
}  // namespace

void SetDataDir(std::string path) { Dir() = std::move(path); }
const std::string& DataDir() { return Dir(); }

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/railshot";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/railshot";
    return {};
}

std::string DataFile(const std::string& name) {
    if (Dir().empty()) return {};
    std::string d = Dir();
    // Folders "/a" and "/a/" both give "/a/x" for the name "x".
    if (d.back() != '/') d += '/';
    return d + name;
}

void ResetAll() {
    Analytics::Reset();
    Attribution::Reset();
    Social::Reset();
}

}  // namespace rs::services
