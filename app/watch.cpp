// app/watch.cpp
#include "app/watch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/io/asset_store.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"
#include "engine/io/scene_manager.h"
#include "engine/render/render_system.h"

namespace rs::app {

namespace fs = std::filesystem;

namespace {

constexpr auto kLookEvery = std::chrono::milliseconds(100);

// What a look at the folder sees of each file: when it was written and its size.
struct Stamp {
    fs::file_time_type written;
    std::uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
};
using Stamps = std::map<std::string, Stamp>;  // by path relative to the folder

// Editors' own files (swap files, backups, hidden files) are no content.
bool Ignored(const fs::path& relative) {
    for (const fs::path& part : relative) {
        std::string s = part.string();
        if (!s.empty() && s[0] == '.') return true;
    }
    std::string name = relative.filename().string();
    return name.empty() || name.back() == '~' || name.ends_with(".swp") || name.ends_with(".swx");
}

Stamps Look(const fs::path& folder) {
    Stamps stamps;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        fs::path relative = it->path().lexically_relative(folder);
        if (Ignored(relative)) continue;
        Stamp s{it->last_write_time(fileError), it->file_size(fileError)};
        if (!fileError) stamps[relative.generic_string()] = s;
    }
    return stamps;
}

// The paths that differ between two looks (written, made or removed).
void Differences(const Stamps& before, const Stamps& after, std::set<std::string>& out) {
    for (const auto& [path, stamp] : after)
        if (auto it = before.find(path); it == before.end() || !(it->second == stamp)) out.insert(path);
    for (const auto& [path, stamp] : before)
        if (!after.count(path)) out.insert(path);
}

// "templates/levels/Level1.json" -> "levels/Level1" under "templates/".
bool NameUnder(const std::string& path, const std::string& folder, std::string& name) {
    if (!path.starts_with(folder) || !path.ends_with(".json")) return false;
    name = path.substr(folder.size(), path.size() - folder.size() - 5);
    return !name.empty();
}

}  // namespace

class ContentWatch {
public:
    ContentWatch(fs::path source, fs::path copies) : source_(std::move(source)), copies_(std::move(copies)) {}

    ~ContentWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (looker_.joinable()) looker_.join();
        std::error_code ec;
        fs::remove_all(copies_, ec);
        Content::SetRoot(source_.string());
    }

    // The first copy, made the content folder, and the thread that looks.
    bool Start(std::string& error) {
        std::error_code ec;
        fs::remove_all(copies_, ec);
        if (!Copy(1, error)) return false;
        copy_ = 1;
        Content::SetRoot(Slot(1).string());
        seen_ = Look(source_);
        looker_ = std::thread([this] { LookLoop(); });
        return true;
    }

    // At a frame's end: a settled change is loaded.
    void EndFrame(Engine& engine) {
        if (!changed_.load(std::memory_order_acquire)) return;
        std::set<std::string> paths;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            paths.swap(settled_);
            changed_.store(false, std::memory_order_release);
        }
        if (!paths.empty()) Reload(engine, paths);
    }

    void SetScene(std::string scene) { scene_ = std::move(scene); }
    const std::string& problem() const { return problem_; }

private:
    fs::path Slot(int n) const { return copies_ / std::to_string(n); }

    bool Copy(int n, std::string& error) {
        std::error_code ec;
        fs::remove_all(Slot(n), ec);
        fs::create_directories(Slot(n), ec);
        if (!ec) fs::copy(source_, Slot(n), fs::copy_options::recursive, ec);
        if (ec) error = "cannot copy the content folder to '" + Slot(n).string() + "': " + ec.message();
        return !ec;
    }

    void LookLoop() {
        std::unique_lock<std::mutex> lock(mutex_);
        std::set<std::string> moving;  // changed at the last look, not yet still
        while (!stop_) {
            wake_.wait_for(lock, kLookEvery, [this] { return stop_; });
            if (stop_) break;
            lock.unlock();
            Stamps now = Look(source_);
            lock.lock();
            std::set<std::string> differ;
            Differences(seen_, now, differ);
            seen_ = std::move(now);
            if (!differ.empty()) {
                moving.insert(differ.begin(), differ.end());
            } else if (!moving.empty()) {
                settled_.insert(moving.begin(), moving.end());
                moving.clear();
                changed_.store(true, std::memory_order_release);
            }
        }
    }

    // The scene to load again: the one shown, by its name in the list, or
    // the scene file the run started with.
    std::string CurrentScene() const {
        const SceneSystem& scenes = SceneSystem::Current();
        if (scenes.activeIndex() >= 0) {
            std::vector<std::string> names = SceneList::Names();
            if (static_cast<size_t>(scenes.activeIndex()) < names.size())
                return names[static_cast<size_t>(scenes.activeIndex())];
        }
        return scene_;
    }

    // Reads every changed file that the scene may use only later.
    static void ReadChanged(const std::set<std::string>& paths) {
        for (const std::string& path : paths) {
            std::string name;
            if (!FileExists(Content::Root() + "/" + path)) continue;  // removed: the scene says if it was needed
            if (NameUnder(path, "templates/", name))
                TemplateCache::Current().Get(name);
            else if (NameUnder(path, "resources/", name))
                AssetStore::Current().Load(name);
            else if (path == "scenes.json")
                SceneList::Names();
            else if (path.ends_with(".json"))
                ReadJsonFile(Content::Root() + "/" + path);
        }
    }

    void Forget() {
        TemplateCache::Current().Forget();
        AssetStore::Current().Forget();
    }

    void Reload(Engine& engine, const std::set<std::string>& paths) {
        std::string list;
        for (const std::string& p : paths) list += (list.empty() ? "" : ", ") + p;
        list = CutMiddle(list, 160);
        const int next = 3 - copy_;
        std::string failure;
        if (!Copy(next, failure)) {
            Report(failure);
            return;
        }
        // Error lines while the new content is read are failures too (a
        // template whose file is bad logs and goes on).
        std::string firstError;
        int sink = Log::AddSink([&firstError](const LogRecord& r) {
            if (r.level == LogLevel::Error && firstError.empty()) firstError = r.text;
        });
        Content::SetRoot(Slot(next).string());
        Forget();
        std::string scene;
        try {
            // The new scene is read whole, aside, before anything of the
            // running one goes; then every changed file.
            scene = CurrentScene();
            std::string name;
            int index = -1;
            GameObject& trial = LoadTreeDetached(engine.scene(), SceneList::Resolve(scene, name, index));
            engine.scene().DestroyImmediate(trial);
            ReadChanged(paths);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure.empty() && !firstError.empty()) failure = firstError;
        if (!failure.empty()) {
            Log::RemoveSink(sink);
            Content::SetRoot(Slot(copy_).string());
            Forget();
            Report(failure);
            return;
        }
        // Everything goes, the objects kept across scene loads too (the game
        // keeps its whole start scene so), and the templates read: the scene
        // starts again from its file as at launch.
        Time::SetTimeScale(1);
        engine.scene().Clear(false);
        engine.scene().FlushDestroyed();
        Forget();
        try {
            engine.System<SceneSystem>().LoadNow(scene);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        Log::RemoveSink(sink);
        if (failure.empty() && !firstError.empty()) failure = firstError;
        if (failure.empty()) {
            copy_ = next;
            problem_.clear();
            Log::Info("watch: loaded again (" + list + ")");
            return;
        }
        // Read aside it loaded, in place it did not: back to the last good copy.
        Content::SetRoot(Slot(copy_).string());
        Forget();
        try {
            engine.System<SceneSystem>().LoadNow(CurrentScene());
        } catch (const std::exception& e) {
            failure += "; and the last good content did not load again: " + std::string(e.what());
        }
        Report(failure);
    }

    void Report(const std::string& failure) {
        std::string cut = CutMiddle(failure, 300);
        problem_ = "Content error, the last good content is kept:\n" + cut;
        Log::Error("watch: " + cut + " (the game keeps the last good content)");
    }

    fs::path source_, copies_;
    int copy_ = 1;
    std::string scene_;
    std::string problem_;  // the text shown on screen until a change loads

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    Stamps seen_;
    std::set<std::string> settled_;
    std::atomic<bool> changed_{false};
    std::thread looker_;
};

namespace {

// The watch in the frame: loads at the frame's end, draws the problem box.
class WatchSystem : public EngineSystem {
public:
    explicit WatchSystem(std::shared_ptr<ContentWatch> watch) : watch_(std::move(watch)) {}
    const char* name() const override { return "watch"; }
    void EndFrame() override {
        if (!drawing_) {
            if (RenderSystem* render = Engine::Get().GetSystem<RenderSystem>()) {
                drawing_ = true;
                std::weak_ptr<ContentWatch> weak = watch_;
                render->AddPass(RenderSystem::Pass::Screen, [weak](Renderer& r, const CameraMatrices&) {
                    if (auto w = weak.lock(); w && !w->problem().empty()) Draw(r, w->problem());
                });
            }
        }
        watch_->EndFrame(Engine::Get());
    }

private:
    static void Draw(Renderer& r, const std::string& problem) {
        const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
        TextStyle style;
        style.size = 17;
        style.wrap = true;
        style.richText = false;
        style.valign = TextVAlign::Top;
        const std::string& text = problem;
        const float margin = 10;
        Vec2 size = r.MeasureText(text, style, w - 4 * margin);
        const float boxHeight = size.y + 2 * margin;
        r.DrawRect(Rect{margin, h - margin - boxHeight, w - 2 * margin, boxHeight}, Color{0.45f, 0.02f, 0.02f, 0.88f});
        r.DrawText(text, Rect{2 * margin, h - 2 * margin - size.y, w - 4 * margin, size.y}, style);
    }

    std::shared_ptr<ContentWatch> watch_;
    bool drawing_ = false;
};

}  // namespace

std::shared_ptr<ContentWatch> StartContentWatch(const std::string& dataDir, std::string& error) {
    fs::path source = fs::absolute(Content::Root());
    auto watch = std::make_shared<ContentWatch>(source, fs::absolute(dataDir) / "watch-content");
    if (!watch->Start(error)) return nullptr;
    return watch;
}

void AttachContentWatch(const std::shared_ptr<ContentWatch>& watch, Engine& engine, const std::string& scene) {
    watch->SetScene(scene);
    engine.AddSystem(std::make_unique<WatchSystem>(watch));
}

}  // namespace rs::app
