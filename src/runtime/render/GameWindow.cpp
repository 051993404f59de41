#include <cmath>

#include "runtime/Engine.h"
#include "runtime/Replay.h"
#include "runtime/RuntimeModules.h"
#include "runtime/render/RenderBackend.h"
#include "runtime/render/RenderSystem.h"
#include "runtime/render/SdlLibraries.h"

namespace qr {
namespace {

int ButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return 0;
  }
}

}  // namespace

bool RunWindowed(Engine& engine, const WindowOptions& options, std::string& error) {
  const bool recording = options.record != nullptr;
  // A recording replays at one screen size, so its window keeps the size it opened with.
  WindowRenderBackend window("Quillory", options.width, options.height, options.fullscreen && !recording, !recording);
  if (!window.ok()) {
    error = window.error();
    return false;
  }
  window.SetDataFolder(engine.assets().dataDir());
  RenderSystem* rs = RenderSystem::Of(engine);
  engine.SetScreenSize(window.width(), window.height());
  // F11 and the game's own toggle switch the same window; a recording keeps one screen size, so neither does then.
  engine.SetFullscreenSwitch(
      [&engine, &window, recording](bool on) {
        if (!recording && window.fullscreen() != on) {
          window.ToggleFullscreen();
          engine.SetScreenSize(window.width(), window.height());
        }
        return window.fullscreen();
      },
      window.fullscreen());
  struct SwitchGone {
    Engine& engine;
    ~SwitchGone() { engine.SetFullscreenSwitch(nullptr, false); }
  } switchGone{engine};

  Replay record;
  record.screenWidth = engine.screenWidth();
  record.screenHeight = engine.screenHeight();
  record.seed = engine.config().seed;

  // Text entry is off until a text field takes the keyboard (SDL starts with it on, which on a phone would raise
  // the on-screen keyboard over the level). Copies of the game go to the system clipboard.
  sdl.StopTextInput();
  bool textInput = false;
  engine.input().SetClipboardSink([](const std::string& text) { sdl.SetClipboardText(text.c_str()); });

  const Uint64 frequency = sdl.GetPerformanceFrequency();
  Uint64 last = sdl.GetPerformanceCounter();
  long long frames = 0;
  bool quit = false;
  while (!quit && !(options.maxFrames >= 0 && frames >= options.maxFrames)) {
    const long long frame = engine.time().FrameCount();
    int winW = 1, winH = 1;
    sdl.GetWindowSize(window.window(), &winW, &winH);
    // Window coordinates can differ from drawing pixels (high-density screens).
    const float sx = static_cast<float>(window.width()) / std::max(1, winW);
    const float sy = static_cast<float>(window.height()) / std::max(1, winH);
    auto push = [&](InputEvent e) {
      e.frame = frame;
      engine.input().Push(e);
      if (recording) record.events.push_back(e);
    };
    if (engine.input().textInputWanted() != textInput) {
      textInput = engine.input().textInputWanted();
      if (textInput) sdl.StartTextInput();
      else sdl.StopTextInput();
    }
    SDL_Event ev;
    while (sdl.PollEvent(&ev)) {
      InputEvent e;
      switch (ev.type) {
        case SDL_QUIT: quit = true; break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) engine.SetScreenSize(window.width(), window.height());
          engine.windowHidden = ev.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                                        ev.window.event == SDL_WINDOWEVENT_HIDDEN
                                    ? true
                                    : (ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                                               ev.window.event == SDL_WINDOWEVENT_SHOWN
                                           ? false
                                           : engine.windowHidden);
          break;
        case SDL_MOUSEMOTION:
          e.type = InputEvent::Type::PointerMove;
          e.position = {ev.motion.x * sx, ev.motion.y * sy};
          push(e);
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
          e.position = {ev.button.x * sx, ev.button.y * sy};
          e.button = ButtonOf(ev.button.button);
          push(e);
          break;
        case SDL_MOUSEWHEEL:
          e.type = InputEvent::Type::Wheel;
          e.scroll = {ev.wheel.preciseX, ev.wheel.preciseY};
          if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) e.scroll = e.scroll * -1.0f;
          push(e);
          break;
        case SDL_TEXTINPUT:
          e.type = InputEvent::Type::Text;
          e.text = ev.text.text;
          if (!e.text.empty()) push(e);
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          // Held keys repeat only into a text field (a held Backspace keeps deleting); the game sees one press.
          if (ev.key.repeat && !textInput) break;
          if (ev.type == SDL_KEYDOWN && textInput &&
              (((ev.key.keysym.mod & KMOD_CTRL) && ev.key.keysym.sym == SDLK_v) ||
               ((ev.key.keysym.mod & KMOD_SHIFT) && ev.key.keysym.sym == SDLK_INSERT))) {
            // The paste key is preceded by what the clipboard held, so a recording pastes the same text.
            InputEvent clip;
            clip.type = InputEvent::Type::Clipboard;
            if (char* text = sdl.GetClipboardText()) {
              clip.text = text;
              sdl.free(text);
            }
            push(clip);
          }
          if (ev.type == SDL_KEYDOWN && !ev.key.repeat && ev.key.keysym.sym == SDLK_F11)
            engine.SetFullscreen(!engine.IsFullscreen());
          e.type = ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
          e.key = sdl.GetKeyName(ev.key.keysym.sym);
          // Replay lines split at spaces: "Left Shift" is written "Left_Shift".
          for (char& ch : e.key)
            if (ch == ' ') ch = '_';
          if (!e.key.empty()) push(e);
          break;
        default: break;
      }
    }
    if (quit) break;

    const Uint64 now = sdl.GetPerformanceCounter();
    double dt = static_cast<double>(now - last) / static_cast<double>(frequency);
    last = now;
    // Whole microseconds: the replay's decimal text then reads back as exactly the same double.
    dt = std::max(1.0, std::round(dt * 1e6)) / 1e6;
    if (recording) record.frameDeltas[frame] = dt;
    engine.Frame(dt);
    if (frame == 0) record.scene = engine.ActiveSceneName();
    if (rs) rs->Render(window);
    window.Present();
    ++frames;
    if (engine.stopRequested()) break;
  }

  engine.input().SetClipboardSink(nullptr);
  if (textInput) sdl.StopTextInput();
  if (recording) {
    record.endFrame = engine.time().FrameCount();
    *options.record = std::move(record);
  }
  return true;
}

}  // namespace qr
