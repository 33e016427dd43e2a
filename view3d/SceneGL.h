#pragma once

#include <cstdint>

// The fixed-function OpenGL drawing of the multicopter model. Every function
// that issues GL calls needs the view's context current.
namespace scene {

// Display lists made once by BuildDisplayLists, called by DrawScene in this order.
struct SceneLists {
  unsigned Hub = 0;
  unsigned Arms = 0;
  unsigned FrontArm = 0;
  unsigned Rotor = 0;
};

// Aspect ratio width / height of the perspective; a client area of zero (or
// less) height counts as one pixel high, so a collapsed window never divides by 0.
double ProjectionAspect(int width, int height);

// An angle as it reaches the library in a 32-bit argument slot: only the low
// 16 bits count, read as a signed value (70000 -> 4464, 40000 -> -25536).
int16_t AngleFromSlot(int slot);

// Viewport and perspective (45 degrees, near 3, far 7) for a client area.
void SetupProjection(int width, int height);

// The one-time GL set-up of the view: depth, smoothing, blending, light 0,
// colour material, perspective, then the display lists.
SceneLists InitGL(int width, int height);

// Compiles the four display lists (compiled only, not executed).
SceneLists BuildDisplayLists();

// One frame: clear, model-view T(0,0,-distance) x Ry(gier) x Rz(roll) x Rx(nick),
// then the hub, arms, front-arm (red) and rotor lists.
void DrawScene(const SceneLists &lists, double distance, float gier, float nick, float roll);

// Frees the display lists.
void DeleteDisplayLists(SceneLists &lists);

} // namespace scene
