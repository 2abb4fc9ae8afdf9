// game/core/data_game_main.cpp
#include "game/core/data_game_main.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"

// Keeps one process-wide pointer to the tuning asset and exposes the asset's values by name. The
// latest asset to be constructed or initialised takes the pointer over from an earlier one.
DataGameMain::DataGameMain() { _default = this; }

DataGameMain::~DataGameMain() {
    // Destroying an older asset must not clear the pointer once a newer one has taken it.
    if (_default == this) _default = nullptr;
}

void DataGameMain::Init() {
    _default = this;
    rs::Log::Debug("DataGameMain Initialized");
}

void DataGameMain::Fields(rs::TypeBuilder<DataGameMain>& t) {
    // Scores is an overloaded getter and setter over a private int, so two lambdas stand in for a
    // member pointer.
    t.property<int>(
         "Scores", [](const DataGameMain& d) { return d.Scores(); },
         [](DataGameMain& d, int v) { d.Scores(v); })
        .field("dragSensetivity", &DataGameMain::dragSensetivity)
        .field("healthBarChangeSmoothness", &DataGameMain::healthBarChangeSmoothness)
        .field("playerCameraTransitionSpeed", &DataGameMain::playerCameraTransitionSpeed)
        .field("playerDeathRigidbodyForce", &DataGameMain::playerDeathRigidbodyForce)
        .field("playerDeathCameraHeight", &DataGameMain::playerDeathCameraHeight)
        .field("playerDeathCameraEase", &DataGameMain::playerDeathCameraEase);
}

RS_ASSET(DataGameMain, "DataGameMain") { DataGameMain::Fields(t); }
