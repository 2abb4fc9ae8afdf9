// engine/io/content.h
// Where the game's data lives and how names inside it are read. Scenes,
// templates and resources are JSON files under one content folder:
//
//   content/scenes.json                 the scene list (index 0 starts)
//   content/scenes/<name>.json          scenes
//   content/templates/<dir>/<name>.json templates, named "dir/name"
//   content/resources/<name>.json       assets, named "name" or "dir/name"
//
// Names are relative to their folder, without the extension. A name that is
// absolute or has an empty, "." or ".." part is refused, so a level file
// from elsewhere cannot make the game read other files.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rs {

// A file refused at load: the message names the file, the object path and
// the field ("content/scenes/demo.json: Demo/Player: Spinner.speed: ...").
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Content {

// The content folder. Unless set, the environment variable
// RAILSHOT_CONTENT_DIR, else the folder the build was configured with.
const std::string& Root();
void SetRoot(std::string dir);

// Empty when the name is acceptable, else why not.
std::string CheckName(std::string_view name);
// Root()/folder/name.json for an acceptable name; throws LoadError
// ("<what> name \"../x\": ...") otherwise.
std::string PathOf(std::string_view folder, std::string_view name, std::string_view what);

// How a file is named in messages: "content/..." for files in the content
// folder, else the path as given.
std::string DisplayName(const std::string& path);

}  // namespace Content

// Lists and objects may nest this deep in a data file; real content stays
// far below, and a deeper file is refused before anything recursive reads it.
constexpr size_t kMaxJsonDepth = 1024;
// The largest data file read (scenes, templates, assets, input scripts).
constexpr size_t kMaxDataFileBytes = 64u << 20;

// Reads and parses a JSON file. Throws LoadError "file: cannot read (...)"
// (missing, a folder, not a regular file, too big) or
// "file: line L, column C: <what went wrong>" (bad syntax, a number too big
// for a double, nesting deeper than kMaxJsonDepth).
nlohmann::json ReadJsonFile(const std::string& path);
// Parses text that came from `displayName` (same errors).
nlohmann::json ParseJsonText(const std::string& text, const std::string& displayName);
// The bytes of a regular file of at most `limit` bytes; `shown` names it in
// the LoadError otherwise.
std::string ReadTextFile(const std::string& path, const std::string& shown, size_t limit = kMaxDataFileBytes);
// A bad value as shown in one short message line: at most `limit`
// characters, line breaks as spaces, and the full length when cut.
std::string ValueExcerpt(std::string_view text, size_t limit = 60);

// Writes `data` as the whole file at `path`: into a temporary file next to
// it (path.tmp-<pid>), renamed over `path` only once every byte was written
// and the file closed, so a full disk or a killed process never leaves a
// short or empty file; a device or pipe (/dev/stdout) is written directly.
// Returns why it failed (the temporary file removed), or empty when written.
std::string WriteWholeFile(const std::string& path, std::string_view data);
// The temporary name WriteWholeFile and streamed writers use for `path`.
std::string TemporaryFileFor(const std::string& path);

// A file written piece by piece (a run's trace) that appears at its path
// only when complete: each piece goes straight to the temporary file
// (TemporaryFileFor), so a killed process leaves its pieces there and the
// path untouched; Finish renames it over the path once it is closed. A
// device or pipe (/dev/stdout) is written directly, as is every path when
// `direct` is asked for (a reader that follows the file while it grows).
// Dropped unfinished, the temporary file is removed.
class StreamedFile {
public:
    StreamedFile() = default;
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    // Empty when open, else why not.
    std::string Open(const std::string& path, bool direct = false);
    bool isOpen() const { return fd_ >= 0; }
    // Writes every byte; after a failure nothing more is written and Finish
    // reports it.
    void Write(std::string_view text);
    // Closes and renames; empty, or the first failure (the temporary file
    // then removed, the path untouched).
    std::string Finish();
    // Where the pieces go until Finish.
    const std::string& writingTo() const { return writing_; }

private:
    int fd_ = -1;
    std::string path_, writing_, error_;
};

// A regular file (not a folder, device or pipe).
bool FileExists(const std::string& path);
// Anything at all at the path.
bool PathExists(const std::string& path);

}  // namespace rs
