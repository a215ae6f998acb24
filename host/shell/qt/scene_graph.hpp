#pragma once
// Which scene graph draws the webviews. Qt Quick draws every webview with OpenGL on the GUI
// thread, which is also the web engine's browser thread. Where OpenGL is only a software
// rasterizer (no GPU driver: virtual machines, remote and virtual displays) each frame costs that
// thread tens of milliseconds, and the first page's navigation and its scripts wait behind it.
// There the software scene graph draws the same frames from the engine's own bitmaps, which is
// what the engine's own browser chooses on such drivers.
#include <string_view>

namespace moxlin::shell::qt {

// Whether an OpenGL renderer name (GL_RENDERER) is a software rasterizer rather than a GPU.
bool is_software_rasterizer(std::string_view renderer);

enum class SceneGraph { OpenGl, Software, ChosenByUser };

// Asks the OpenGL driver for its renderer and, for a software rasterizer or no OpenGL at all,
// switches Qt Quick to its software scene graph. Runs after the application object exists and
// before the first webview; a choice already made in the environment (QT_QUICK_BACKEND and the
// like) is left as it is.
SceneGraph choose_scene_graph();

}  // namespace moxlin::shell::qt
