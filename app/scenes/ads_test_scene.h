// The ad test panel's scene (AdsTest): a button for every ad path of the ad kit (TWAdsTest,
// ads/tools/tw_ads_test.h), the remote ad-id file's status, and the list of ad identifiers. The
// main menu's settings panel opens it ("Ad tests") where the developer's tools are open (a
// developer's build or the setting MIROTALE_DEVELOPER_TOOLS=1); Back returns to the main menu.
//
// Objects scripts reach: AdsTest/Back, AdsTest/JsonStatus, AdsTest/Buttons/Content/HANDLER for
// each handler's button (the banner-kind button is "Banner Type"; the consent buttons are
// Admob_ShowGDPRForm and Admob_ShowGDPRForm_Debug), and the identifier list AdsTest/AddIds
// with Card/List/Content/Line (one per text identifier) and Card/Close.
#pragma once

#include "platform/engine/engine.h"

namespace mt {

void BuildAdsTestScene(Engine& engine);

}  // namespace mt
