// The user interface: rectangles, images, texts, sliders, buttons, layout and click routing.
#pragma once

#include "platform/ui/button.h"
#include "platform/ui/click_events.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
