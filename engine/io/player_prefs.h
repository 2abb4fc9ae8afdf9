// engine/io/player_prefs.h
// Stored settings: the platform's integer key-value store, the only state
// that outlives the process. Kept in <data dir>/prefs.json as one JSON
// object {"key": integer, ...}. Every change is written through at once with
// an atomic replace (temporary file, fsync, rename, fsync of the folder), so
// a kill at any moment loses nothing already stored. A file that cannot be
// read as such an object is moved aside to prefs.json.corrupt-<n>, reported
// with an error line, and the store starts empty (defaults).
//
// Until Open() is called the store lives in memory only (tests). Every write
// is traced as kind "prefs" with "key" and "value" (null for a deletion).
#pragma once

#include <string>

#include "engine/core/json_fwd.h"

namespace rs {

class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes the file again (every change is already written; this is for
    // callers that want to be sure).
    static void Save();

    // Reads <dataDir>/prefs.json (creating the folder when needed); later
    // changes are written there. Returns false when the folder cannot be
    // made (then the store is in memory only, with an error line).
    static bool Open(const std::string& dataDir);
    // Empty, in memory, no file.
    static void OpenInMemory();
    // The file written, or empty when in memory.
    static const std::string& filePath();
    // True once a write since Open failed (the first failure is an error
    // line; the later ones are silent). A command or run that changed
    // settings exits non-zero then.
    static bool writeFailed();
    // Every stored key and value, keys sorted.
    static nlohmann::json ToJson();
};

// The folder of stored settings and other per-user data files (analytics
// log). Default: $XDG_DATA_HOME/railshot, else ~/.local/share/railshot (the
// home the system records for the user when HOME is unset); ./.railshot with
// a warning when there is no home at all.
namespace DataDir {
std::string Default();
// The folder of this run (set by the railshot command); Default() unless set.
const std::string& Get();
void Set(std::string dir);
// Makes the folder and its parents; false with `error` set on failure.
bool Ensure(const std::string& dir, std::string& error);
}  // namespace DataDir

}  // namespace rs
