// A shown dialog is drawn over the frame by whatever draws it (here the offscreen renderer of
// screenshots): the screen dims around a white box, and is as before once the dialog is answered.
#include <gtest/gtest.h>

#include "platform/dialogs/dialog_sandbox.h"
#include "platform/engine/engine.h"
#include "platform/render/offscreen/offscreen_backend.h"

namespace mt {
namespace {

TEST(DialogOverlay, DrawsTheShownDialogOverTheScene) {
  auto screen = std::make_shared<OffscreenBackend>(OffscreenSettings{.width = 540, .height = 960});
  ASSERT_TRUE(screen->ready());
  auto dialogs = std::make_shared<DialogSandbox>();
  EngineSettings settings;
  settings.device.screenWidth = 540;
  settings.device.screenHeight = 960;
  settings.backends.render = screen;
  settings.backends.Set<DialogBackend>(dialogs);
  Engine engine(std::move(settings));

  engine.Frame();
  OffscreenBackend::Rgb corner = screen->PixelAt(5, 5);
  dialogs->ShowMessage({.title = "No Internet!", .text = "Please connect.", .okButton = "OK"},
                       [](DialogResult) {});
  engine.Frame();
  DialogSandbox::Layout layout = dialogs->LayOut(540, 960);
  OffscreenBackend::Rgb inside =
      screen->PixelAt(int(layout.panel.left + 4), int(layout.panel.top + layout.panel.height / 2));
  EXPECT_EQ(inside.r + inside.g + inside.b, 3 * 255) << "the box is white";
  OffscreenBackend::Rgb dimmed = screen->PixelAt(5, 5);
  EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, corner.r + corner.g + corner.b) << "the rest dims";

  dialogs->Answer(DialogResult::Ok, nullptr);
  engine.Frame();
  OffscreenBackend::Rgb after = screen->PixelAt(5, 5);
  EXPECT_EQ(after.r + after.g + after.b, corner.r + corner.g + corner.b);
}

}  // namespace
}  // namespace mt
