/*
 * Makes the drawing types known to the engine, turns SVG files into sprites and saves pictures of
 * a scene. RegisterRenderModule gives the Registry a loader and a drawing check for sprites, then
 * binds component fields, limits and operations to the names used in data. LoadSprite reads the
 * size, pivot and border from the text of the opening <svg> tag without rasterising, and
 * CheckSpriteDraws makes a small raster later from the text the sprite kept. InstallRenderModule
 * must have put a RenderSystem in the engine before SaveScreenshot can draw through it.
 */
#include <sstream>

#include "runtime/Assets.h"
#include "runtime/Codec.h"
#include "runtime/Engine.h"
#include "runtime/RuntimeModules.h"
#include "runtime/Sprite.h"
#include "runtime/render/Camera.h"
#include "runtime/render/EffectSpawner.h"
#include "runtime/render/LineRenderer.h"
#include "runtime/render/MeshRenderer.h"
#include "runtime/render/ParticleSystem.h"
#include "runtime/render/RenderBackend.h"
#include "runtime/render/RenderSystem.h"
#include "runtime/render/SdlLibraries.h"
#include "runtime/render/SpriteRenderer.h"

namespace qr {
namespace {

// The value of an attribute of the <svg> element, e.g. width="256" or width="256px". Parsed by hand: every sprite
// of every scene comes through here at load, and a regular expression built per call was most of a level's start-up.
bool SvgAttribute(const std::string& head, const std::string& name, std::string& out) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  for (size_t at = head.find(name); at != std::string::npos; at = head.find(name, at + 1)) {
    // The name must start an attribute: in stroke-width="2" the text "width" follows a hyphen, so
    // that match is passed over and the search goes on.
    if (at == 0 || !(space(head[at - 1]) || head[at - 1] == '<')) continue;
    size_t i = at + name.size();
    while (i < head.size() && space(head[i])) ++i;
    // A longer name that merely begins with this one has another character here instead of the
    // equals sign, so it is passed over too.
    if (i >= head.size() || head[i] != '=') continue;
    ++i;
    while (i < head.size() && space(head[i])) ++i;
    if (i >= head.size() || (head[i] != '"' && head[i] != '\'')) continue;
    char quote = head[i];
    // The value ends at the same kind of quote that opened it, so the other kind may appear
    // inside.
    size_t end = head.find(quote, i + 1);
    if (end == std::string::npos) return false;
    out = head.substr(i + 1, end - i - 1);
    return true;
  }
  return false;
}

// Commas become spaces, so "0,0,64,32" and "0 0 64 32" give the same four numbers. Reading stops
// at the first thing that is not a number and keeps what came before: "1 2 x" gives 1 and 2. True
// means at least one number was read, which is what lets callers use the first element unchecked.
bool ParseNumbers(const std::string& text, std::vector<float>& out) {
  std::string t = text;
  for (char& ch : t)
    if (ch == ',') ch = ' ';
  std::istringstream in(t);
  float v;
  out.clear();
  while (in >> v) out.push_back(v);
  return !out.empty();
}

// Returns null with one message added to errors when the file cannot be used. The whole SVG text
// stays in the sprite because rasterising happens later and at other sizes.
std::shared_ptr<const Sprite> LoadSprite(const std::filesystem::path& file, const std::string& rel,
                                         std::vector<std::string>& errors) {
  auto sprite = std::make_shared<Sprite>();
  if (!ReadFileText(file, sprite->svg)) {
    errors.push_back(rel + ": no such sprite file");
    return nullptr;
  }
  sprite->path = rel;
  size_t start = sprite->svg.find("<svg");
  // A missing "<svg" also leaves end at npos, so the one test below covers both a missing element
  // and an unclosed tag.
  size_t end = start == std::string::npos ? std::string::npos : sprite->svg.find('>', start);
  if (end == std::string::npos) {
    errors.push_back(rel + ": not an SVG file (no <svg> element)");
    return nullptr;
  }
  // Cut to the opening tag, so that the width of a shape inside the picture is never taken for the
  // picture's own.
  std::string head = sprite->svg.substr(start, end - start + 1);
  float w = 0, h = 0;
  std::string a;
  std::vector<float> nums;
  // The last two of the four viewBox numbers are the size: "0 0 64 32" alone gives 64 by 32. A
  // readable width or height below replaces its value.
  if (SvgAttribute(head, "viewBox", a) && ParseNumbers(a, nums) && nums.size() == 4) {
    w = nums[2];
    h = nums[3];
  }
  if (SvgAttribute(head, "width", a) && ParseNumbers(a, nums)) w = nums[0];
  if (SvgAttribute(head, "height", a) && ParseNumbers(a, nums)) h = nums[0];
  if (w <= 0 || h <= 0) {
    errors.push_back(rel + ": the <svg> element needs a width and height (or a viewBox)");
    return nullptr;
  }
  // Custom attributes the rasteriser ignores: how many SVG units make one world unit, and the pivot.
  if (SvgAttribute(head, "data-pixels-per-unit", a)) {
    // The order of the tests matters: nums[0] exists only when ParseNumbers succeeded. Zero is
    // refused because the sizes are divided by this number.
    if (!ParseNumbers(a, nums) || nums[0] <= 0) {
      errors.push_back(rel + ": data-pixels-per-unit must be a positive number, got \"" + a + "\"");
      return nullptr;
    }
    sprite->pixelsPerUnit = nums[0];
  }
  if (SvgAttribute(head, "data-pivot", a)) {
    if (!ParseNumbers(a, nums) || nums.size() != 2) {
      errors.push_back(rel + ": data-pivot must be two numbers \"x y\" (0..1), got \"" + a + "\"");
      return nullptr;
    }
    // Fractions of the picture from its lower left corner: "0.5 0.5" puts the object's position at
    // the centre, "0.5 0" at the middle of the bottom edge.
    sprite->pivot = {nums[0], nums[1]};
  }
  // World size, worked out once the units are known: 256 SVG units at 64 per unit make 4 world
  // units.
  sprite->width = w / sprite->pixelsPerUnit;
  sprite->height = h / sprite->pixelsPerUnit;
  // The border a sliced or tiled renderer keeps unstretched, in the file's own units like its size.
  if (SvgAttribute(head, "data-border", a)) {
    // Once ok is false nothing below indexes nums, which may hold fewer than four numbers.
    bool ok = ParseNumbers(a, nums) && nums.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) ok = nums[i] >= 0;
    // Left pairs with right and bottom with top. For a picture 64 wide, left 40 and right 30 add
    // up to 70 and are refused; 32 and 32 just fit.
    if (ok) ok = nums[0] + nums[2] <= w && nums[1] + nums[3] <= h;
    if (!ok) {
      errors.push_back(rel + ": data-border must be four numbers \"left bottom right top\" (0 or more, each pair no " +
                       "wider than the picture), got \"" + a + "\"");
      return nullptr;
    }
    // Kept in world units like the width and height, since AxisSpans compares them directly: a
    // border of 16 at 64 per unit becomes 0.25.
    const float k = 1 / sprite->pixelsPerUnit;
    sprite->border = {nums[0] * k, nums[1] * k, nums[2] * k, nums[3] * k};
  }
  return sprite;
}

// Rasterising is most of a sprite's load cost and a headless run never draws, so the picture itself is only
// proved drawable by validation; a run that draws a broken one warns once, naming the file.
void CheckSpriteDraws(const Sprite& sprite, const std::string& rel, std::vector<std::string>& errors) {
  std::string error;
  // Only whether rasterising succeeds matters here, so a tiny size keeps the check cheap.
  SDL_Surface* probe = RasteriseSvg(sprite.svg, 16, 16, error);
  if (!probe) {
    errors.push_back(rel + ": " + error);
    return;
  }
  sdl.FreeSurface(probe);
}

}  // namespace

// In these chains a limit such as Positive or Range follows the Field or Property it belongs to,
// so a new field must not be put between the two.
void RegisterRenderModule(Registry& r) {
  r.RegisterLoader<Sprite>(LoadSprite);
  r.RegisterCheck<Sprite>(CheckSpriteDraws);
  r.RegisterFolder<Sprite>("sprites", ".svg");

  // The size must be above zero because BuildDrawList divides by twice its value: a viewport 720
  // pixels high with size 5 gets 72 pixels per world unit.
  r.Component<Camera>("Camera")
      .Field("orthographicSize", &Camera::orthographicSize)
      .Positive()
      .AtMost(10000)
      .Field("rect", &Camera::rect)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth);
  r.Record<Rect>("Rect").Field("x", &Rect::x).Field("y", &Rect::y).Field("width", &Rect::width).Field("height",
                                                                                                      &Rect::height);
  // Simple draws one stretched picture; the other two keep the border's size, Sliced stretching
  // the middle and Tiled repeating it.
  r.Enum<SpriteDrawMode>("SpriteDrawMode", {{"Simple", SpriteDrawMode::Simple},
                                            {"Sliced", SpriteDrawMode::Sliced},
                                            {"Tiled", SpriteDrawMode::Tiled}});
  // These lead the drawing order: layer first, then order, then greater z first, and last the
  // order of registration.
  r.Component<Renderer>("Renderer")
      .Field("sortingLayerName", &Renderer::sortingLayer)
      .Field("sortingOrder", &Renderer::sortingOrder);
  // Draw mode, size and border go through setters rather than straight into members. The border
  // takes exactly four values.
  r.Component<SpriteRenderer>("SpriteRenderer")
      .Base<Renderer>()
      .Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Property("drawMode", &SpriteRenderer::SetDrawMode)
      .Property("size", &SpriteRenderer::SetSize)
      .Positive()
      .AtMost(1e5)
      .Property("border", &SpriteRenderer::SetBorder)
      .Items(4, 4)
      .Range(0, 1e5)
      .Operation("SetFlipX", &SpriteRenderer::SetFlipX)
      .Operation("ToggleFlipX", &SpriteRenderer::ToggleFlipX)
      .Operation("SetColorHex", &SpriteRenderer::SetColorHex);
  // Dashes appear only when dash and gap are both above zero. The offset may be negative because
  // EmitLine wraps it into one period: dash 3, gap 1 and offset -1 start 3 into the pattern, in
  // the gap. A textureLength of 0 derives the copy's length from the line's width and the
  // picture's aspect.
  r.Record<LineMaterial>("LineMaterial")
      .Field("color", &LineMaterial::color)
      .Field("texture", &LineMaterial::texture)
      .Field("textureLength", &LineMaterial::textureLength)
      .Range(0, 1e4)
      .Field("dashLength", &LineMaterial::dashLength)
      .Range(0, 1e4)
      .Field("gapLength", &LineMaterial::gapLength)
      .Range(0, 1e4)
      .Field("dashOffset", &LineMaterial::dashOffset)
      .Range(-1e4, 1e4);
  r.Component<LineRenderer>("LineRenderer")
      .Base<Renderer>()
      .Field("positions", &LineRenderer::positions)
      .Field("width", &LineRenderer::width)
      .Range(0, 1000)
      .Field("widthMultiplier", &LineRenderer::widthMultiplier)
      .Range(0, 1000)
      .Operation("SetWidthMultiplier", &LineRenderer::SetWidthMultiplier)
      .Field("color", &LineRenderer::color)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace)
      .Field("loop", &LineRenderer::loop)
      .Field("material", &LineRenderer::material);
  r.Component<MeshRenderer>("MeshRenderer").Base<Renderer>();

  // The shape counts only for a system without a sprite; with one, EmitParticles draws quads of
  // the sprite instead.
  r.Enum<ParticleShape>("ParticleShape", {{"Circle", ParticleShape::Circle},
                                          {"Glow", ParticleShape::Glow},
                                          {"Square", ParticleShape::Square},
                                          {"Sparkle", ParticleShape::Sparkle},
                                          {"Spark", ParticleShape::Spark}});
  r.Enum<ParticleStopAction>("ParticleStopAction", {{"None", ParticleStopAction::None},
                                                    {"Disable", ParticleStopAction::Disable},
                                                    {"Destroy", ParticleStopAction::Destroy}});
  r.Record<ParticleBurst>("ParticleBurst")
      .Field("time", &ParticleBurst::time)
      .Range(0, 1e5)
      .Field("count", &ParticleBurst::count)
      .Range(0, 10000);
  // Key times run from 0 to 1, unlike a burst's time above.
  r.Record<ParticleColorKey>("ParticleColorKey")
      .Field("time", &ParticleColorKey::time)
      .Range(0, 1)
      .Field("value", &ParticleColorKey::value);
  r.Record<ParticleSizeKey>("ParticleSizeKey")
      .Field("time", &ParticleSizeKey::time)
      .Range(0, 1)
      .Field("value", &ParticleSizeKey::value)
      .Range(0, 1000);
  // Ranges keep every particle's flight finite in single precision.
  r.Component<ParticleSystem>("ParticleSystem")
      .Base<Renderer>()
      .Field("duration", &ParticleSystem::duration)
      .Range(0, 1e4)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnEnable", &ParticleSystem::playOnEnable)
      .Field("rate", &ParticleSystem::rate)
      .Range(0, 1e4)
      .Field("bursts", &ParticleSystem::bursts)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Range(0, 10000)
      .Field("seed", &ParticleSystem::seed)
      .AtLeast(0)
      .Field("emitArea", &ParticleSystem::emitArea)
      .Range(0, 1e4)
      .Field("lifetime", &ParticleSystem::lifetime)
      .Range(0, 1e4)
      .Field("speed", &ParticleSystem::speed)
      .Range(-1e4, 1e4)
      .Field("angle", &ParticleSystem::angle)
      .Range(-3600, 3600)
      .Field("startSize", &ParticleSystem::startSize)
      .Range(0, 1e3)
      .Field("spin", &ParticleSystem::spin)
      .Range(-1e5, 1e5)
      .Field("gravity", &ParticleSystem::gravity)
      .Range(-1e4, 1e4)
      .Field("drag", &ParticleSystem::drag)
      .Range(0, 1e3)
      .Field("sizeOverLife", &ParticleSystem::sizeOverLife)
      .Field("colorOverLife", &ParticleSystem::colorOverLife)
      .Field("color", &ParticleSystem::color)
      .Field("shape", &ParticleSystem::shape)
      .Field("sprite", &ParticleSystem::sprite)
      .Field("stopAction", &ParticleSystem::stopAction)
      .Field("onFinished", &ParticleSystem::onFinished)
      .Operation("Play", &ParticleSystem::Play)
      .Operation("Stop", &ParticleSystem::Stop)
      .Operation("Clear", &ParticleSystem::Clear);
  r.Record<SpawnableEffect>("SpawnableEffect")
      .Field("name", &SpawnableEffect::name)
      .NonEmpty()
      .Field("effect", &SpawnableEffect::effect)
      .Required();
  r.Component<EffectSpawner>("EffectSpawner")
      .Field("effects", &EffectSpawner::effects)
      .Field("offset", &EffectSpawner::offset)
      .Range(-1e4, 1e4)
      .Operation("Spawn", &EffectSpawner::Spawn);
}

void InstallRenderModule(Engine& engine) {
  // Calling this again keeps the system already there, along with its registered renderers and
  // cameras.
  if (!engine.GetSystem<RenderSystem>()) engine.AddSystem<RenderSystem>(engine);
}

// Draws the scene at the given size, whatever the window's, into a surface that lives only for
// this call. On false, error holds the reason.
bool SaveScreenshot(Engine& engine, const std::string& file, int width, int height, std::string& error) {
  RenderSystem* rs = RenderSystem::Of(engine);
  if (!rs) {
    error = "the drawing module is not installed";
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "the picture size must be positive";
    return false;
  }
  OffscreenRenderBackend out(width, height);
  if (!out.ok()) {
    error = out.error();
    return false;
  }
  // Set before drawing, so that text finds the game's own fonts first.
  out.SetDataFolder(engine.assets().dataDir());
  // The result says whether the picture changed, not whether drawing worked, so it is not used.
  // Render does not run the visibility pass, so a screenshot sends no visibility notifications
  // itself.
  rs->Render(out);
  return out.SavePng(file, error);
}

}  // namespace qr
