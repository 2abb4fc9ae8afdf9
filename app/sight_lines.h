// app/sight_lines.h
// What a level's scenery must leave clear, as `railshot check-levels` checks
// it: the view from the rail. Scenery is the boxes drawn under the level's
// "Scenery" object (houses, huts, containers, cliffs); it carries no
// colliders, so it never changes how a level plays, only what the player
// sees. Ground and road slabs (names starting "Ground" or "Road") are left
// out. A box is tall when it reaches kLowHeight above the ground.
//
//  - No tall box within kRailClearance of the rail's curve: a wall a metre
//    away fills the screen as the ride passes it.
//  - No box within kPointClearance of an enemy, a prop or a walk target:
//    an enemy inside a cliff cannot be seen or hit.
//  - No tall box within kSightClearance of a sight line: the line in the
//    ground plane from each point of the rail within kSightRange of an
//    enemy (every kSightStep metres along it) to that enemy.
//
// scripts/clear-sightlines.py mends level files with these findings
// (`railshot check-levels --sight-lines`): it moves each box a quarter
// metre away from what it stands too close to, until none is left.
#pragma once

#include <string>
#include <vector>

namespace rs {
class GameObject;
}

namespace rs::app {

inline constexpr float kRailClearance = 3.2f;
inline constexpr float kPointClearance = 1.0f;
inline constexpr float kSightClearance = 0.4f;
inline constexpr float kSightRange = 22.0f;
inline constexpr float kSightStep = 0.75f;
inline constexpr float kLowHeight = 1.2f;

// One line per box that breaks a rule (the first rule it breaks), naming
// the box and what it stands too close to by their paths in the level:
//   "scenery Scenery/Hut2 stands 1.4 m from the rail (tall scenery keeps 3.2 m clear)"
//   "scenery Scenery/Cliff1 stands 0.3 m from Packs/Pack1/Enemy2 (scenery keeps 1 m off enemies, props and walk targets)"
//   "scenery Scenery/Wall1 blocks the sight line from the rail at 41% to Packs/Pack2/Enemy1"
// Empty when the view is clear or the level has no scenery or no path.
std::vector<std::string> CheckSightLines(const GameObject& level);

// The same findings with what a mender needs: the box, its path, and the
// point in the ground plane (world x, z) it must move away from.
struct SightProblem {
    const GameObject* box = nullptr;
    std::string boxPath;
    std::string text;
    float fromX = 0, fromZ = 0;
};
std::vector<SightProblem> FindSightProblems(const GameObject& level);

}  // namespace rs::app
