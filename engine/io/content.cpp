// engine/io/content.cpp
#include "engine/io/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <type_traits>

namespace rs {
namespace Content {
namespace {

// An empty string means no root was set, and Root() then falls back to the environment or the
// build.
std::string& ExplicitRoot() {
    static std::string root;
    return root;
}

// A lone "/" stays, since trimming it would leave an empty string; "content//" becomes "content".
std::string TrimSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// SetRoot wins, then a non-empty environment variable, then the build's folder, then "content".
// The fallback is worked out once, at the first call that needs it, so later changes to the
// environment have no effect, while SetRoot works at any time.
const std::string& Root() {
    if (!ExplicitRoot().empty()) return ExplicitRoot();
    static const std::string fromEnvOrBuild = [] {
        if (const char* env = std::getenv("RAILSHOT_CONTENT_DIR"); env && *env) return TrimSlash(env);
#ifdef RAILSHOT_BUILD_CONTENT_DIR
        return TrimSlash(RAILSHOT_BUILD_CONTENT_DIR);
#else
        return std::string("content");
#endif
    }();
    return fromEnvOrBuild;
}

void SetRoot(std::string dir) { ExplicitRoot() = TrimSlash(std::move(dir)); }

// Returns the reason for refusing the name, or an empty string when it is accepted.
std::string CheckName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.front() == '/') return "absolute names are not allowed";
    if (name.find('\\') != std::string_view::npos) return "back-slashes are not allowed";
    // stat takes a C string and would stop at the NUL, so the file checked would not be the one
    // named.
    if (name.find('\0') != std::string_view::npos) return "the name holds a NUL character";
    size_t start = 0;
    // The "<=" lets a trailing slash be seen: for "a/" the second round starts at 2, the size of
    // the name, and finds an empty part. With "<" the name would pass.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty()) return "the name has an empty part";
        if (part == "..") return "\"..\" is not allowed (names stay inside content/)";
        if (part == ".") return "\".\" parts are not allowed";
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return {};
}

// With root "content", folder "resources" and name "ui/main" this gives
// "content/resources/ui/main.json".
std::string PathOf(std::string_view folder, std::string_view name, std::string_view what) {
    std::string why = CheckName(name);
    if (!why.empty())
        throw LoadError(std::string(what) + " name \"" + std::string(name) + "\" refused: " + why);
    return Root() + "/" + std::string(folder) + "/" + std::string(name) + ".json";
}

// The slash test after the root keeps a sibling folder apart: with root "/data/content", the path
// "/data/content/a.json" is shown as "content/a.json", but "/data/content2/a.json" stays as it is.
std::string DisplayName(const std::string& path) {
    const std::string& root = Root();
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
        return "content" + path.substr(root.size());
    return path;
}

}  // namespace Content

namespace {

// Where a byte offset of the text is, for messages ("line 3, column 5").
std::string LineColumn(const std::string& text, size_t offset) {
    // Both count from 1, and columns count bytes, so a two-byte UTF-8 letter moves the column by
    // two.
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The first place where arrays and objects nest deeper than the limit, or
// npos. Strings are skipped, so brackets inside texts do not count.
size_t TooDeepAt(const std::string& text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the character after a back-slash, so an escaped quote does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[[" returns offset 2, the bracket that goes one level too deep.
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closing bracket is left for the parser to refuse; without the guard the
            // unsigned depth would wrap round to a huge number.
            --depth;
        }
    }
    return std::string::npos;
}

// Builds the value like the library's own reader, but keeps where an error
// happened: a number too big for a double is reported by the library
// without its place otherwise.
class PlacedDomParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;
    // The false turns off the base class's exceptions, so errors arrive through parse_error. The
    // text is held by reference and must outlive the parser.
    PlacedDomParser(nlohmann::json& j, const std::string& text) : Base(j, false), text_(text) {}
    // Hides the base class's version: sax_parse is a template on the handler's type, so it calls
    // this one without any virtual function.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        std::string what = ex.what();
        if (size_t at = what.find(" at line "); at != std::string::npos)
            what = what.substr(at + 4);  // "line 3, column 5: ..."
        else if (size_t bracket = what.find("] "); bracket != std::string::npos)
            what = what.substr(bracket + 2);
        if constexpr (std::is_same_v<Exception, nlohmann::detail::out_of_range>) {
            // The library has read the number when it finds it too big.
            size_t start = position >= token.size() ? position - token.size() : 0;
            if (ex.id == 406) what = LineColumn(text_, start) + ": number too big: " + ValueExcerpt(token);
        }
        // The first error is kept, and returning false stops the parse.
        if (error.empty()) error = what;
        return false;
    }
    std::string error;

private:
    const std::string& text_;
};

}  // namespace

// Line breaks and tabs become spaces to keep a message on one line. With a limit of 3, "abc" stays
// whole and "abcd" becomes "abc... (4 characters)".
std::string ValueExcerpt(std::string_view text, size_t limit) {
    std::string s;
    for (char c : text) {
        if (s.size() >= limit) return s + "... (" + std::to_string(text.size()) + " characters)";
        s += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
    }
    return s;
}

// The depth is checked on the raw text, before any value is built. Throws LoadError on every
// failure, so a returned value is a complete document.
nlohmann::json ParseJsonText(const std::string& text, const std::string& displayName) {
    if (size_t at = TooDeepAt(text, kMaxJsonDepth); at != std::string::npos)
        throw LoadError(displayName + ": " + LineColumn(text, at) + ": lists and objects nest deeper than " +
                        std::to_string(kMaxJsonDepth) + " levels");
    nlohmann::json j;
    PlacedDomParser sax(j, text);
    if (nlohmann::json::sax_parse(text, &sax) && sax.error.empty()) return j;
    throw LoadError(displayName + ": " + (sax.error.empty() ? std::string("cannot be read as JSON") : sax.error));
}

// The kind of file is checked before it is opened, because opening a pipe that has no writer would
// block.
std::string ReadTextFile(const std::string& path, const std::string& shown, size_t limit) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw LoadError(shown + ": cannot read (" + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode)) throw LoadError(shown + ": cannot read (it is a folder)");
    if (!S_ISREG(st.st_mode)) throw LoadError(shown + ": cannot read (not a regular file)");
    if (static_cast<unsigned long long>(st.st_size) > limit)
        throw LoadError(shown + ": cannot read (" + std::to_string(st.st_size) + " bytes; the most is " +
                        std::to_string(limit) + ")");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(shown + ": cannot read (" + std::strerror(errno) + ")");
    std::string text;
    char buf[65536];
    // The last, partly filled read fails but still delivers bytes, hence the gcount test: 70000
    // bytes arrive as 65536 and then 4464, and the next read ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        // Checked again while reading, since the file can grow after the stat or report a smaller
        // size than it delivers.
        if (text.size() > limit)
            throw LoadError(shown + ": cannot read (more than " + std::to_string(limit) + " bytes)");
    }
    // The loop ends the same way at the end of the file and on a read error; only bad() tells them
    // apart.
    if (in.bad()) throw LoadError(shown + ": cannot read (a read error)");
    return text;
}

nlohmann::json ReadJsonFile(const std::string& path) {
    std::string shown = Content::DisplayName(path);
    return ParseJsonText(ReadTextFile(path, shown), shown);
}

std::string TemporaryFileFor(const std::string& path) { return path + ".tmp-" + std::to_string(::getpid()); }

namespace {
// Writes every byte to fd, then closes it; errno's text on failure.
std::string WriteAndClose(int fd, std::string_view data) {
    int err = 0;
    size_t done = 0;
    while (done < data.size() && err == 0) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    return err ? std::strerror(err) : std::string();
}
}  // namespace

std::string WriteWholeFile(const std::string& path, std::string_view data) {
    // A device or a pipe (/dev/stdout, /dev/full) is written as it is: there
    // is no file to leave short, and a rename would replace the device.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return "it is a folder";
        int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
        return WriteAndClose(fd, data);
    }
    std::string tmp = TemporaryFileFor(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    std::string why = WriteAndClose(fd, data);
    if (why.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) why = std::strerror(errno);
    if (!why.empty()) ::unlink(tmp.c_str());
    return why;
}

StreamedFile::~StreamedFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    if (writing_ != path_) ::unlink(writing_.c_str());
}

std::string StreamedFile::Open(const std::string& path, bool direct) {
    if (fd_ >= 0) return "already open";
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return "it is a folder";
    path_ = path;
    // A device or pipe has no file to leave short, and a rename would replace it.
    writing_ = direct || (exists && !S_ISREG(st.st_mode)) ? path : TemporaryFileFor(path);
    int flags = writing_ == path && exists && !S_ISREG(st.st_mode) ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
    fd_ = ::open(writing_.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) return std::strerror(errno);
    error_.clear();
    return "";
}

void StreamedFile::Write(std::string_view text) {
    if (fd_ < 0 || !error_.empty()) return;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? std::strerror(errno) : "nothing could be written";
            return;
        }
        done += static_cast<size_t>(n);
    }
}

std::string StreamedFile::Finish() {
    if (fd_ < 0) return error_;
    if (::close(fd_) != 0 && error_.empty()) error_ = std::strerror(errno);
    fd_ = -1;
    if (writing_ != path_) {
        if (error_.empty() && ::rename(writing_.c_str(), path_.c_str()) != 0) error_ = std::strerror(errno);
        if (!error_.empty()) ::unlink(writing_.c_str());
    }
    return error_;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True for folders and devices too, which lets AssetStore::Load tell "not a regular file" from
// "not found".
bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace rs
