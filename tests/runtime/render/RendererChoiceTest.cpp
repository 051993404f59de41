// Which renderer draws the window: the names a player can give, the GL renderer strings that mean the CPU draws, and
// what can be told without loading GL at all.
#include <gtest/gtest.h>

#include "runtime/render/RendererChoice.h"

using namespace qr;

namespace {

TEST(RendererChoice, TheNamesAPlayerCanGive) {
  struct Case {
    const char* text;
    bool ok;
    RendererRequest expected;
  };
  // Upper and lower case are treated alike, but the word has to match in full: a shortened "soft"
  // and a "gpu " with a trailing space are both refused.
  const Case cases[] = {
      {"auto", true, RendererRequest::Automatic}, {"software", true, RendererRequest::Software},
      {"GPU", true, RendererRequest::Gpu},        {"Software", true, RendererRequest::Software},
      {"", false, {}},                            {"opengl", false, {}},
      {"soft", false, {}},                        {"gpu ", false, {}},
  };
  for (const Case& c : cases) {
    RendererRequest r = RendererRequest::Automatic;
    EXPECT_EQ(ParseRendererRequest(c.text, r), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(r, c.expected) << c.text;
      RendererRequest back = RendererRequest::Automatic;
      // The name made from a value has to parse back to that value, so the two functions must be
      // changed together.
      EXPECT_TRUE(ParseRendererRequest(RendererRequestName(r), back));
      EXPECT_EQ(back, r);
    }
  }
}

TEST(RendererChoice, SoftwareRasterisersAreKnownByTheirRendererString) {
  struct Case {
    const char* renderer;
    bool software;
  };
  // "LLVM" appears in the llvmpipe row and also in the Radeon row, so that word alone cannot
  // decide; the AMD row guards against matching too widely.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"SWR (LLVM 11.0.0, 256 bits)", true},
      {"GDI Generic", true},
      {"Apple Software Renderer", true},
      {"Microsoft Basic Render Driver", true},
      {"", true},  // a driver that does not say is not trusted to be fast
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Intel(R) Xe Graphics)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRasteriser(c.renderer), c.software) << c.renderer;
}

TEST(RendererChoice, GlKnownToBeSoftwareBeforeItIsLoaded) {
  struct Case {
    const char* name;
    GraphicsFacts facts;
    bool software;
  };
  // The two flags say whether devices were looked for and whether one was found; the strings are
  // the values of LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER. A missing device counts only after a
  // look, which is why the last row, with both flags false, is not software.
  const Case cases[] = {
      {"a GPU device, nothing set", {true, true, "", ""}, false},
      {"LIBGL_ALWAYS_SOFTWARE=1", {true, true, "1", ""}, true},
      {"LIBGL_ALWAYS_SOFTWARE=true", {true, true, "true", ""}, true},
      {"LIBGL_ALWAYS_SOFTWARE=0", {true, true, "0", ""}, false},
      {"LIBGL_ALWAYS_SOFTWARE empty", {true, true, "", ""}, false},
      {"GALLIUM_DRIVER=llvmpipe", {true, true, "", "llvmpipe"}, true},
      {"GALLIUM_DRIVER=radeonsi", {true, true, "", "radeonsi"}, false},
      {"no GPU device", {true, false, "", ""}, true},
      {"devices not looked at", {false, false, "", ""}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(GlMustBeSoftware(c.facts, &why), c.software) << c.name;
    // A reason is given exactly when the answer is software; the string is new for each case, so
    // no earlier reason can remain in it.
    EXPECT_EQ(why.empty(), !c.software) << c.name << ": " << why;
  }
}

}  // namespace
