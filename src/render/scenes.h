// The three animated pictures, drawn afresh on the 256 x 256 frame surface:
// 1 the moon and the sleigh, 2 the walking Santa, anything else the balls.
#pragma once

#include <functional>

#include "core/state.h"
#include "platform/forms/controls.h"
#include "core/random.h"
#include "platform/gfx/surface.h"

namespace kel::render {

// A masked sprite, image in the upper half and mask in the lower: the mask
// is erased in, then the image xor'ed.
void DrawMasked(platform::Surface& dst, int x, int y, int w, int h, const platform::Surface& sprite);

// Loads the chosen picture's sprites (bitmap id + AssetBase) into the three
// holders and resets the scene state. True for pictures 1 to 3, which then
// animate every 50 ms; for any other number only the sprite positions are
// reset. Heading is never touched: the chasers keep their directions.
bool SetupScene(State& s, platform::PictureBox& work3, platform::PictureBox& work4,
                platform::PictureBox& work5);

// One step of the animation tick: advances the scene of SaveRec.Picture and,
// when the scene calls for it, redraws the frame. Motion is counted in
// ticks, so a late tick slows the picture and never skips a step.
void SceneStep(State& s, platform::Surface& frame, const platform::Surface& work3,
               const platform::Surface& work4, const platform::Surface& work5, Random& rng);

// The same with the uniform draws in [0, 1) taken from `uniform`, in the
// order the steps make them.
void SceneStep(State& s, platform::Surface& frame, const platform::Surface& work3,
               const platform::Surface& work4, const platform::Surface& work5,
               const std::function<double()>& uniform);

}  // namespace kel::render
