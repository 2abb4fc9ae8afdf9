// game/feedback/pack_bar.cpp
#include "game/feedback/pack_bar.h"

#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "game/core/canvas.h"
#include "game/core/level_run.h"
#include "game/enemies/enemy_roster.h"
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
        const rs::Transform* level = found->transform().parent();
        enemies_.List(level ? level->gameObject() : found->gameObject());
    }
    const LevelRun& run = *run_;
    const Canvas* canvas = run.GetCanvas().get();
    const Shooting* touch = canvas ? canvas->CrosshairControllArea.get() : nullptr;
    const bool armed = touch && !touch->_Untouchable() && touch->gameObject().activeInHierarchy() &&
                       !run.IsGameOver() && !run.PastLastPack();
    int size = 0, dead = 0;
    if (armed)
        for (size_t i = 0; i < enemies_.size(); ++i)
            if (const Enemy* enemy = enemies_.at(i); enemy && run.InCurrentPack(*enemy)) {
                ++size;
                if (EnemyDead(*enemy)) ++dead;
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
