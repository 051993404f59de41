#include <chrono>
#include <cmath>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "runtime/Engine.h"
#include "runtime/Log.h"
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
#ifdef __GLIBC__
  // Pictures (rasters, text, the static layer) come and go in blocks of hundreds of kilobytes: each mapped on its
  // own, a freed one gives its memory back at once instead of staying in the heap, whose threshold for that would
  // otherwise grow past them.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  const bool recording = options.record != nullptr;
  // A recording replays at one screen size, so its window keeps the size it opened with.
  WindowSetup setup;
  setup.width = options.width;
  setup.height = options.height;
  setup.fullscreen = options.fullscreen && !recording;
  setup.resizable = !recording;
  setup.renderer = options.renderer;
  WindowRenderBackend window(setup);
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

  // Frames keep the display's pace; a frame that shows nothing new (or a hidden window) still runs input, sound and
  // the fixed steps, then waits for the next one instead of spinning. A vsynced renderer that presented has waited.
  using Clock = std::chrono::steady_clock;
  SDL_DisplayMode mode{};
  const int refresh = sdl.GetWindowDisplayMode(window.window(), &mode) == 0 ? mode.refresh_rate : 0;
  const Clock::duration period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / (refresh >= 30 && refresh <= 360 ? refresh : 60)));
  Clock::time_point next = Clock::now() + period;

  const Uint64 frequency = sdl.GetPerformanceFrequency();
  Uint64 last = sdl.GetPerformanceCounter();
  long long frames = 0, presented = 0;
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
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            window.SizeChanged();
            engine.SetScreenSize(window.width(), window.height());
          }
          if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_RESTORED ||
              ev.window.event == SDL_WINDOWEVENT_SHOWN)
            window.Exposed();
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
    if (options.play) {
      const auto given = options.play->frameDeltas.find(frame);
      dt = given != options.play->frameDeltas.end() ? given->second : engine.time().FixedDeltaTime();
    }
    if (recording) record.frameDeltas[frame] = dt;
    engine.Frame(dt);
    if (frame == 0) record.scene = engine.ActiveSceneName();
    // A hidden or minimised window draws nothing. The GPU renderer's window is mapped before it is drawn into; the
    // software renderer's once its first picture is in its pixels, so that the picture shows as the window does.
    const bool visible = !engine.windowHidden && window.width() > 0 && window.height() > 0;
    if (!window.software()) window.Show();
    const bool changed = rs && visible && rs->Render(window);
    window.Show();
    const bool shows = visible && (changed || window.wantsPresent());
    if (shows) {
      window.Present();
      ++presented;
    }
    ++frames;
    if (engine.stopRequested()) break;
    const Clock::time_point done = Clock::now();
    if (shows && window.vsynced()) {
      next = done + period;
    } else {
      if (done < next) std::this_thread::sleep_until(next);
      next = std::max(next + period, done);
    }
  }
  Log::Info("window: " + std::to_string(frames) + " frames, " + std::to_string(presented) + " presented, drawn by " +
            (window.software() ? std::string("the software renderer") : "the GPU renderer (" + window.description() + ")"));

  engine.input().SetClipboardSink(nullptr);
  if (textInput) sdl.StopTextInput();
  if (recording) {
    record.endFrame = engine.time().FrameCount();
    *options.record = std::move(record);
  }
  return true;
}

}  // namespace qr
