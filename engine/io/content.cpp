// engine/io/content.cpp
#include "engine/io/content.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace rs {
namespace Content {
namespace {

std::string& ExplicitRoot() {
    static std::string root;
    return root;
}

std::string TrimSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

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

std::string CheckName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.front() == '/') return "absolute names are not allowed";
    if (name.find('\\') != std::string_view::npos) return "back-slashes are not allowed";
    if (name.find('\0') != std::string_view::npos) return "the name holds a NUL character";
    size_t start = 0;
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

std::string PathOf(std::string_view folder, std::string_view name, std::string_view what) {
    std::string why = CheckName(name);
    if (!why.empty())
        throw LoadError(std::string(what) + " name \"" + std::string(name) + "\" refused: " + why);
    return Root() + "/" + std::string(folder) + "/" + std::string(name) + ".json";
}

std::string DisplayName(const std::string& path) {
    const std::string& root = Root();
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
        return "content" + path.substr(root.size());
    return path;
}

}  // namespace Content

nlohmann::json ParseJsonText(const std::string& text, const std::string& displayName) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> "line 3, column 5: ..."
        std::string msg = e.what();
        size_t at = msg.find(" at line ");
        if (at != std::string::npos)
            msg = msg.substr(at + 4);
        else if (size_t colon = msg.find("] "); colon != std::string::npos)
            msg = msg.substr(colon + 2);
        throw LoadError(displayName + ": " + msg);
    }
}

nlohmann::json ReadJsonFile(const std::string& path) {
    std::string shown = Content::DisplayName(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw LoadError(shown + ": cannot read (" + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode)) throw LoadError(shown + ": cannot read (it is a folder)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LoadError(shown + ": cannot read (" + std::strerror(errno) + ")");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseJsonText(ss.str(), shown);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace rs
