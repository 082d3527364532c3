// Desktop input: SDL's mouse, touch and window events reach the engine as the pointer's presses
// and releases at device screen points, and as the app's focus and pause. SDL's dummy video
// driver gives a real window without a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/input/sdl/sdl_events.h"
#include "platform/render/render.h"
#include "platform/render/sdl/window_backend.h"
#include "platform/ui/ui.h"

namespace mt {
namespace {

class AppEvents : public Component {
 public:
  std::vector<std::string> seen;

 protected:
  void OnAppFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
  void OnAppPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
};

class SdlEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    // A 1080x1920 screen in a window of 540x960 units: half size.
    ASSERT_TRUE(
        window.Open({.screenWidth = 1080, .screenHeight = 1920, .windowHeight = 960}, &error))
        << error;
    events = std::make_unique<SdlEventPump>(engine, window);
    app = &engine.CreateObject("App").Add<AppEvents>();
    engine.Frame();
  }

  SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = window.windowId();
    event.button.which = which;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
  }
  SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
  }
  SDL_Event Window(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window.windowId();
    event.window.event = what;
    return event;
  }
  // Applies the queued pointer events of one frame.
  void Step() { engine.Frame(); }

  Engine engine;
  WindowBackend window;
  std::unique_ptr<SdlEventPump> events;
  AppEvents* app = nullptr;
};

TEST_F(SdlEvents, LeftMouseButtonPressesAndReleasesAtTheScreenPoint) {
  int width = 0, height = 0;
  window.WindowSize(&width, &height);
  ASSERT_EQ(height, 960);
  events->Handle(Mouse(SDL_MOUSEBUTTONDOWN, width / 2, 480));
  Step();
  EXPECT_TRUE(engine.pointer().pressedThisFrame());
  EXPECT_NEAR(engine.pointer().position().x, 540, 2);
  EXPECT_NEAR(engine.pointer().position().y, 960, 2);
  events->Handle(Mouse(SDL_MOUSEBUTTONUP, width / 2, 960));
  Step();
  EXPECT_TRUE(engine.pointer().releasedThisFrame());
  EXPECT_NEAR(engine.pointer().position().y, 1920, 2);
}

TEST_F(SdlEvents, ResizedWindowMapsThroughTheLetterbox) {
  // 1000x960 units: the 540-wide screen sits 230 units from the left edge.
  SDL_Window* sdlWindow = SDL_GetWindowFromID(window.windowId());
  ASSERT_NE(sdlWindow, nullptr);
  SDL_SetWindowSize(sdlWindow, 1000, 960);
  window.DrawFrame(GatherFrame(engine));
  ScreenPoint left = window.WindowToScreen(230, 0);
  ScreenPoint right = window.WindowToScreen(770, 960);
  EXPECT_NEAR(left.x, 0, 2);
  EXPECT_NEAR(left.y, 0, 2);
  EXPECT_NEAR(right.x, 1080, 2);
  EXPECT_NEAR(right.y, 1920, 2);
}

TEST_F(SdlEvents, IgnoresOtherButtonsAndMouseEventsMadeFromTouches) {
  events->Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT));
  events->Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  Step();
  EXPECT_FALSE(engine.pointer().pressedThisFrame());
  EXPECT_FALSE(engine.pointer().held());
}

TEST_F(SdlEvents, TheMouseWheelTurnsInNotchesAwayFromTheUserWhicheverWayTheSystemFlipsIt) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = window.windowId();
  wheel.wheel.y = 2;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  events->Handle(wheel);
  wheel.wheel.y = 1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling: reported reversed
  events->Handle(wheel);
  Step();
  EXPECT_FLOAT_EQ(engine.pointer().wheel(), 1);
  wheel.wheel.which = SDL_TOUCH_MOUSEID;  // made from a touch: not a wheel
  events->Handle(wheel);
  Step();
  EXPECT_FLOAT_EQ(engine.pointer().wheel(), 0);
}

TEST_F(SdlEvents, FollowsTheFirstFingerOnly) {
  events->Handle(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f));
  events->Handle(Finger(SDL_FINGERDOWN, 8, 0.75f, 0.75f));  // a second finger: ignored
  Step();
  EXPECT_TRUE(engine.pointer().pressedThisFrame());
  EXPECT_NEAR(engine.pointer().position().x, 270, 3);
  EXPECT_NEAR(engine.pointer().position().y, 960, 3);
  events->Handle(Finger(SDL_FINGERUP, 8, 0.75f, 0.75f));
  Step();
  EXPECT_TRUE(engine.pointer().held()) << "the second finger's lift released the pointer";
  events->Handle(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
  Step();
  EXPECT_TRUE(engine.pointer().releasedThisFrame());
  events->Handle(Finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f));  // now another finger may start
  Step();
  EXPECT_TRUE(engine.pointer().pressedThisFrame());
}

// The pointer follows the first finger; the others reach it too, for two-finger gestures, each
// under an id of its own for as long as it is down.
TEST_F(SdlEvents, EveryFingerDownReachesThePointersTouches) {
  events->Handle(Finger(SDL_FINGERDOWN, 1'000'000'007, 0.25f, 0.5f));
  events->Handle(Finger(SDL_FINGERDOWN, 42, 0.75f, 0.75f));
  Step();
  const std::vector<Pointer::Touch>* touches = &engine.pointer().touches();
  ASSERT_EQ(touches->size(), 2u);
  EXPECT_NE((*touches)[0].finger, (*touches)[1].finger);
  EXPECT_NEAR((*touches)[1].position.x, 810, 3);
  EXPECT_NEAR((*touches)[1].position.y, 1440, 3);
  events->Handle(Finger(SDL_FINGERMOTION, 42, 0.5f, 0.25f));
  Step();
  ASSERT_EQ(touches->size(), 2u);
  EXPECT_NEAR((*touches)[1].position.x, 540, 3);
  EXPECT_NEAR((*touches)[1].position.y, 480, 3);
  events->Handle(Finger(SDL_FINGERUP, 42, 0.5f, 0.25f));
  events->Handle(Finger(SDL_FINGERDOWN, 43, 0.1f, 0.1f));  // a new finger: a new pair
  Step();
  ASSERT_EQ(touches->size(), 2u);
  EXPECT_NEAR((*touches)[1].position.x, 108, 3);
  EXPECT_NEAR(engine.pointer().position().x, 270, 3) << "another finger moved the pointer";
}

TEST_F(SdlEvents, WindowFocusAndMinimisingBecomeTheAppsFocusAndPause) {
  events->Handle(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  events->Handle(Window(SDL_WINDOWEVENT_MINIMIZED));
  events->Handle(Window(SDL_WINDOWEVENT_RESTORED));
  events->Handle(Window(SDL_WINDOWEVENT_RESTORED));  // restored from maximised: no resume
  events->Handle(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(app->seen, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  events->Handle(quit);
  EXPECT_TRUE(engine.quitRequested());
}

// A press made while a long frame replaced the scene was aimed at the screen the player saw then:
// it is dropped, not handed to the new screen; a press made once the new screen is shown
// arrives.
TEST_F(SdlEvents, APressMadeBeforeANewSceneWasShownIsDroppedAndOneMadeAfterArrives) {
  engine.RegisterScene("Next", 1, [](Engine& e) {
    SceneObject& screen = e.CreateObject("NextScreen");
    screen.Add<UiRect>().size = {1080, 1920};
    screen.Add<Image>();
  });
  events->Pump();
  window.DrawFrame(GatherFrame(engine));  // the old screen is shown
  ASSERT_TRUE(engine.LoadScene("Next"));
  engine.Frame();  // the scene is replaced; meanwhile the player presses and lets go
  SDL_Event press = Mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
  SDL_Event release = Mouse(SDL_MOUSEBUTTONUP, 100, 100);
  SDL_PushEvent(&press);
  SDL_PushEvent(&release);
  window.DrawFrame(GatherFrame(engine));  // the new screen is shown
  events->Pump();
  engine.Frame();
  EXPECT_FALSE(engine.pointer().pressedThisFrame());
  engine.Frame();
  EXPECT_FALSE(engine.pointer().releasedThisFrame());

  SDL_PushEvent(&press);  // a press on the new screen
  events->Pump();
  engine.Frame();
  EXPECT_TRUE(engine.pointer().pressedThisFrame());
}

}  // namespace
}  // namespace mt
