// app/check_levels.h
// `railshot check-levels [--data-dir DIR] [--scene NAME|FILE] [--level
// TEMPLATE]`: what a designer runs before shipping a level. With --level the
// start scene's catalogue is replaced by that one level template (written as
// DIR/check-levels-scene/start.json), so a new level is checked before it
// joins the catalogue. For every level of the start
// scene's catalogue (or of the scene named), first the data checks that the
// game's failure rules ask of a level (CheckLevelData), then, when they
// pass, autoplay runs of that level, each from a fresh data folder that has
// only the earlier levels counted as completed: at frames of 1/60 s, then of
// 1/120, 1/30, 1/20, 1/10 and 1/8 s (a slow phone's, longer than the game
// time a frame may advance). One line per level, with the figures of the
// 1/60 s run; the exit status is 1 when any level fails a check or cannot be
// won at one of the frame times, and any error line written while a level
// plays fails it too.
//
// The fresh folders are made under DIR/check-levels (emptied first):
// levelN for the 1/60 s run and levelN/dt120 ... levelN/dt8 for the others,
// so the stored settings of DIR itself are never touched and the last
// check's analytics log can be read afterwards.
#pragma once

#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace rs::app {

// The problems of one level template's data (its prototype tree, which
// never wakes), one sentence each; empty when the level passes:
//   - a run controller (GameManager) and a path under its parent;
//   - no more path triggers registering a pack than there are packs;
//   - every child of every pack carries an Enemy;
//   - every Enemy has a `guns` entry for its `gunType`, and MaxHealth above 0;
//   - every HeadCollision and BodyCollisionTracker names its `enemy`;
//   - every piece (child) of a OneHitDestroy prop has a MeshCollider, a
//     MeshRenderer and a Rigidbody;
//   - the player's `Guns` holds a gun of its `gunType`;
//   - a win is reachable: a WinAction trigger at or after the last pack's
//     trigger, or (with winByCount) a pack count that reaches the slots.
std::vector<std::string> CheckLevelData(const GameObject& level);

}  // namespace rs::app
