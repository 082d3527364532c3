// 2D colliders and the point query.
#pragma once

#include "platform/physics2d/hit_polygon.h"
#include "platform/physics2d/hit_test.h"
