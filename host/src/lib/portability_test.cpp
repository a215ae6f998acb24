// The modules are written against the shell's interface and portable libraries only, so that a
// second backend can host them unchanged; platform headers belong to the shell's backends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

const std::regex& platform_include() {
  static const std::regex pattern(
      R"(^\s*#\s*include\s*[<"]\s*()"
      R"(Q[A-Za-z]|Qt[A-Za-z]*/|X11/|xcb/|wayland|gtk|gdk|glib|gio/|dbus|libnotify/|)"
      R"([Ww]indows\.h|[Ww]inuser\.h|[Ww]inreg\.h|[Ss]hellapi\.h|[Ss]hlobj|wrl|winrt/|WebView2|)"
      R"(Cocoa/|AppKit/|Foundation/|objc/|CoreGraphics/|)"
      R"(unistd\.h|sys/|pthread\.h|dlfcn\.h|fcntl\.h|signal\.h|spawn\.h))");
  return pattern;
}

TEST(Portability, ModulesIncludeNoPlatformHeaders) {
  std::vector<std::string> offenders;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(MOXLIN_HOST_SOURCE_DIR)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      if (std::regex_search(line, platform_include()))
        offenders.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
  }
  EXPECT_GT(files, 10) << "the scan did not find the modules' sources";
  for (const auto& offender : offenders) ADD_FAILURE() << "platform header in " << offender;
}

TEST(Portability, PatternRecognisesPlatformIncludes) {
  // The scan is only as good as its pattern: it must catch the forms a platform include takes.
  for (const char* line : {"#include <QWidget>", "#include <QtCore/QString>", "  #  include <X11/Xlib.h>",
                           "#include <windows.h>", "#include <gtk/gtk.h>", "#include <glib.h>", "#include <dbus/dbus.h>",
                           "#include <unistd.h>", "#include <sys/stat.h>", "#include \"Windows.h\""})
    EXPECT_TRUE(std::regex_search(std::string(line), platform_include())) << line;
  for (const char* line : {"#include <png.h>", "#include <nlohmann/json.hpp>", "#include \"core/url.hpp\"",
                           "#include <queue>", "#include <cstdint>", "// #include <QWidget> in a comment"})
    EXPECT_FALSE(std::regex_search(std::string(line), platform_include())) << line;
}

}  // namespace
