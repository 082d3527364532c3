// The drawing model the game touches: placements, sprites, the camera and the frame renderer.
#pragma once

#include "platform/render/camera.h"
#include "platform/render/frame_renderer.h"
#include "platform/engine/geometry.h"
#include "platform/engine/placement.h"
#include "platform/render/sprite.h"
