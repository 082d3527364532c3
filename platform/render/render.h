// The drawing model the game touches: placements, sprites, the camera and the frame renderer.
#pragma once

#include "platform/render/camera.h"
#include "platform/render/frame_renderer.h"
#include "platform/render/geometry.h"
#include "platform/render/placement.h"
#include "platform/render/sprite.h"
