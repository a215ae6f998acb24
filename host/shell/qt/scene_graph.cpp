#include "scene_graph.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/ascii_case.hpp"

namespace moxlin::shell::qt {
namespace {

// Mesa's llvmpipe, softpipe and classic swrast ("Software Rasterizer"), and SwiftShader. Whole
// names only: "LLVM" alone also appears in the names of GPUs whose driver compiles with it.
constexpr std::array<std::string_view, 5> kSoftwareRasterizers = {"llvmpipe", "softpipe", "swrast",
                                                                  "software rasterizer", "swiftshader"};

std::string lowered(std::string_view text) {
  return core::ascii_lower(text);
}

// The environment variables through which Qt Quick's backend is chosen by hand.
bool chosen_in_environment() {
  return !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE") ||
         !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
}

// GL_RENDERER of a throwaway context; empty when no context can be made current.
std::optional<std::string> opengl_renderer() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  if (!context.create() || !context.makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::optional<std::string> renderer = name ? std::optional<std::string>(name) : std::nullopt;
  context.doneCurrent();
  return renderer;
}

}  // namespace

bool is_software_rasterizer(std::string_view renderer) {
  const std::string name = lowered(renderer);
  return std::ranges::any_of(kSoftwareRasterizers,
                             [&](std::string_view software) { return name.find(software) != std::string::npos; });
}

SceneGraph choose_scene_graph() {
  if (chosen_in_environment()) return SceneGraph::ChosenByUser;
  const auto renderer = opengl_renderer();
  if (renderer && !is_software_rasterizer(*renderer)) return SceneGraph::OpenGl;
  QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
  return SceneGraph::Software;
}

}  // namespace moxlin::shell::qt
