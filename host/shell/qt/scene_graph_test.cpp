/*
 * Checks is_software_rasterizer on renderer strings: software names must match in any letter case,
 * while hardware names that only mention LLVM, and the empty name, must not.
 */
#include "scene_graph.hpp"

#include <gtest/gtest.h>

namespace moxlin::shell::qt {
namespace {

TEST(SceneGraph, TellsSoftwareRasterizersFromGpus) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"SwiftShader Device (Subzero) (0x0000C0DE)", true},
      {"LLVMPIPE (LLVM 11.0.1, 128 bits)", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      // Hardware drivers that name LLVM, the compiler they use.
      {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"SVGA3D; build: RELEASE;  LLVM;", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"", false},
  };
  // Streaming the renderer into each expectation makes a failure name the case that broke.
  for (const auto& c : cases) EXPECT_EQ(is_software_rasterizer(c.renderer), c.software) << c.renderer;
}

}  // namespace
}  // namespace moxlin::shell::qt
