/*
 * Checks the launcher entry text, the mimeapps.list edit over a table of starting files, and full
 * registration against real files in a fresh temporary folder per test. Each mimeapps case is run
 * twice, to show that a second start leaves its own result unchanged.
 */
#include "url_scheme_registration.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace moxlin::shell::qt {
namespace {

namespace fs = std::filesystem;

// Reads a whole file into a string; a missing file reads as empty.
std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DesktopEntry, NamesTheSchemeAndQuotesTheExecutable) {
  EXPECT_EQ(desktop_entry_text("Moxlin", "/opt/Moxlin App/moxlin-desktop", "moxlin").value(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Moxlin\n"
            "Exec=\"/opt/Moxlin App/moxlin-desktop\" %u\n"
            "MimeType=x-scheme-handler/moxlin;\n"
            "NoDisplay=true\n");
}

TEST(DesktopEntry, EscapesWhatTheLauncherWouldOtherwiseInterpret) {
  const std::string text = desktop_entry_text("Moxlin", R"(/o"p$t/a\b/100%/`x`)", "moxlin").value();
  EXPECT_NE(text.find(R"(Exec="/o\\"p\\$t/a\\\\b/100%%/\\`x\\`" %u)"), std::string::npos) << text;
}

// The path holds a line break followed by text shaped like a second Exec key; the entry must not
// be produced at all.
TEST(DesktopEntry, RefusesAPathWithALineBreak) {
  EXPECT_FALSE(desktop_entry_text("Moxlin", "/opt/a\nExec=/bin/evil", "moxlin").has_value());
}

TEST(MimeappsList, SetsTheDefaultHandlerAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // The "no defaults section" case shows the blank line added before the new section; the last
  // case has no trailing newline and gains one.
  const std::vector<Case> cases{
      {"empty file", "", "[Default Applications]\nx-scheme-handler/moxlin=app.desktop\n"},
      {"no defaults section", "[Added Associations]\ntext/plain=gedit.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\nx-scheme-handler/moxlin=app.desktop\n"},
      {"defaults of other types kept, ours added before the gap",
       "[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nx-scheme-handler/moxlin=old.desktop;\n",
       "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/moxlin=app.desktop\n\n"
       "[Added Associations]\nx-scheme-handler/moxlin=old.desktop;\n"},
      {"an older choice replaced in place, duplicates dropped",
       "# mine\n[Default Applications]\nx-scheme-handler/moxlin = old.desktop\ntext/html=firefox.desktop\n"
       "x-scheme-handler/moxlin=older.desktop\n",
       "# mine\n[Default Applications]\nx-scheme-handler/moxlin=app.desktop\ntext/html=firefox.desktop\n"},
      {"a similar scheme left alone", "[Default Applications]\nx-scheme-handler/moxlinx=other.desktop",
       "[Default Applications]\nx-scheme-handler/moxlinx=other.desktop\nx-scheme-handler/moxlin=app.desktop\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_default_scheme_handler(c.before, "moxlin", "app.desktop"), c.after) << c.name;
    // A second start finds its own line and changes nothing.
    EXPECT_EQ(with_default_scheme_handler(c.after, "moxlin", "app.desktop"), c.after) << c.name;
  }
}

class SchemeRegistrationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place with a unique name, so tests never share files;
    // TearDown removes the folder.
    std::string pattern = (fs::temp_directory_path() / "moxlin-scheme-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Neither share/applications nor the config folder exists yet, so registration must create them
  // itself.
  SchemeRegistration registration() const {
    return {.scheme = "moxlin",
            .identifier = "app.moxlin.desktop",
            .display_name = "Moxlin",
            .executable = "/opt/moxlin/moxlin-desktop",
            .applications_dir = root_ / "share/applications",
            .mimeapps_list = root_ / "config/mimeapps.list"};
  }

  fs::path root_;
};

TEST_F(SchemeRegistrationFiles, WritesTheEntryAndTheDefaultCreatingFolders) {
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config/mimeapps.list") << "[Default Applications]\ntext/html=firefox.desktop\n";

  ASSERT_TRUE(register_scheme_handler(registration()).has_value());

  // The identifier already ends in ".desktop", and register_scheme_handler appends ".desktop"
  // again, hence the doubled name.
  EXPECT_EQ(read(root_ / "share/applications/app.moxlin.desktop.desktop"),
            desktop_entry_text("Moxlin", "/opt/moxlin/moxlin-desktop", "moxlin").value());
  EXPECT_EQ(read(root_ / "config/mimeapps.list"),
            "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/moxlin=app.moxlin.desktop.desktop\n");
}

// The second registration overwrites the entry written by the first, so Exec names the new path.
TEST_F(SchemeRegistrationFiles, RewritesTheExecutableOfAMovedProgram) {
  ASSERT_TRUE(register_scheme_handler(registration()).has_value());
  auto moved = registration();
  moved.executable = "/home/ana/Apps/moxlin-desktop";
  ASSERT_TRUE(register_scheme_handler(moved).has_value());
  EXPECT_NE(read(root_ / "share/applications/app.moxlin.desktop.desktop").find("Exec=\"/home/ana/Apps/moxlin-desktop\" %u"),
            std::string::npos);
}

TEST_F(SchemeRegistrationFiles, FailsWithASentenceWhenTheFolderCannotBeMade) {
  // A plain file named share stops the applications folder from being made, so the error sentence
  // names that folder's path.
  std::ofstream(root_ / "share") << "a file where a folder should be";
  const auto outcome = register_scheme_handler(registration());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_NE(outcome.error().find("applications"), std::string::npos) << outcome.error();
}

}  // namespace
}  // namespace moxlin::shell::qt
