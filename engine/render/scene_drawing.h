// engine/render/scene_drawing.h
// What the render system draws of the other engine modules each frame:
//   - the camera: Camera::main(), placed by the camera rig (virtual cameras,
//     noise); without one the render system's default camera;
//   - particle effects of the FxSystem as camera-facing squares or soft
//     discs, blended or additive;
//   - the screen controls of the UISystem in their drawing order: images
//     (sprite or plain colour, tint, fill, preserved aspect, rotation and
//     scale of their rectangles) and text labels (size, alignment, colour,
//     rich-text colour tags, outline or drop shadow); images of world-space
//     canvases are drawn among the meshes, their labels after them facing
//     the camera and sized by the canvas's placement, the others on top of
//     everything.
// Particles with a stretch are drawn as streaks along their flight.
// Sprite image files are read from the content folder once and kept;
// painted sprites (Sprite::procedural) are painted once and kept.
#pragma once

#include <functional>

#include "engine/render/render_system.h"

namespace rs {

// Sets the camera source and adds the world and screen passes, then hands
// the system to every drawing extra.
void InstallSceneDrawing(RenderSystem& system);

// A tool's own camera and overlays (the level viewer) for every scene
// drawing installed while it is added, in a window or for a screenshot: it
// may set the camera source and add passes, drawn after the scene's.
using SceneDrawingExtra = std::function<void(RenderSystem& system)>;
int AddSceneDrawingExtra(SceneDrawingExtra extra);
void RemoveSceneDrawingExtra(int id);

// Camera::main()'s matrices for a width x height screen; false without one.
bool MainCameraMatrices(int width, int height, CameraMatrices& out);

}  // namespace rs
