// game/feedback/pack_bar.cpp
#include "game/feedback/pack_bar.h"

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "game/core/canvas.h"
#include "game/core/level_run.h"
#include "game/enemies/enemy.h"
#include "game/player/shooting.h"
#include "game/progressbars/go_line_progress_bar.h"

void PackBar::Awake() { Show(false); }

void PackBar::Show(bool on) {
    if (holder && holder->activeSelf() != on) holder->SetActive(on);
}

void PackBar::LateUpdate() {
    if (!run_) {
        fighting_ = false;
        Show(false);
        if (--lookupIn_ > 0) return;
        lookupIn_ = kLookupFrames;
        LevelRun* found = rs::Engine::Get().scene().FindFirstActive<LevelRun>();
        if (!found) return;
        run_ = rs::Ref<LevelRun>(found);
        enemies_.clear();
        const rs::Transform* level = found->transform().parent();
        for (Enemy* e : (level ? level->gameObject() : found->gameObject()).GetComponentsInChildren<Enemy>(true))
            enemies_.emplace_back(e);
    }
    const LevelRun& run = *run_;
    const Canvas* canvas = run.GetCanvas().get();
    const Shooting* touch = canvas ? canvas->CrosshairControllArea.get() : nullptr;
    const bool armed = touch && !touch->_Untouchable() && touch->gameObject().activeInHierarchy() &&
                       !run.IsGameOver() && !run.PastLastPack();
    int size = 0, dead = 0;
    if (armed)
        for (const rs::Ref<Enemy>& e : enemies_)
            if (const Enemy* enemy = e.get(); enemy && run.InCurrentPack(*enemy)) {
                ++size;
                if (enemy->Dead) ++dead;
            }
    if (!armed || size == 0) {
        fighting_ = false;
        Show(false);
        return;
    }
    GOLineProgressBar* line = bar.get();
    if (!fighting_) {
        // A new pack: the bar starts again from no kills.
        fighting_ = true;
        kills_ = 0;
        size_ = size;
        Show(true);
        if (line) line->Initialize(0, static_cast<float>(size), 0);
    }
    if (dead != kills_) {
        kills_ = dead;
        if (line) line->UpdateCurrentProgress(static_cast<float>(dead));
    }
}

RS_COMPONENT(PackBar, "PackBar") { t.field("bar", &PackBar::bar).field("holder", &PackBar::holder); }
