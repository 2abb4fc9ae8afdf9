// game/core/level_run.cpp
#include "game/core/level_run.h"

#include "game/core/singleton.h"

LevelRun& LevelRun::Current() {
    rs::Ref<LevelRun> run = Singleton::Lookup<LevelRun>::Find("GameManager");
    if (!run) rs::ThrowMissingReference("GameManager");
    return *run;
}
