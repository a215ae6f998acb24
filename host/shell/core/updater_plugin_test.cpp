// The updater's commands driven through the fake as the page drives them, with a stand-in update
// server and installer start.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include "core/signature_test_vectors.hpp"
#include "core/update_offers.hpp"
#include "core/updater.hpp"
#include "testing/fake_app.hpp"

namespace moxlin::shell::core {
namespace {

using testing::FakeApp;
namespace vectors = signature_vectors;

// Both addresses are keys of FakeServer::answers, so the plugin must request them exactly as
// written, query included, for a lookup to hit.
constexpr const char* kEndpoint = "https://app.example/desktop/updates/latest.json";
constexpr const char* kInstallerUrl = "https://downloads.example/Moxlin-1.0.36-x86_64.AppImage?token=1";

// Copies the text's bytes unchanged with no terminating zero, so sizes equal the string_view's
// length.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Answers by address; the body arrives in pieces of four bytes, as a network would cut it.
struct FakeServer {
  // Each request is recorded before the lookup, so a failed connection still shows in `requested`.
  // Status codes pass through untouched: a 404 or 204 comes back as a successful Result and is
  // judged by the updater. on_start gets the whole length before any piece; a 10-byte body then
  // reports pieces of 4, 4 and 2.
  Result<HttpAnswer> get(const HttpGet& request) {
    std::lock_guard lock(mutex);
    requested.push_back(request.url);
    const auto it = answers.find(request.url);
    if (it == answers.end()) return fail("Could not connect to " + request.url + ".");
    const auto& answer = it->second;
    if (request.on_start) request.on_start(answer.body.size());
    for (std::size_t at = 0; at < answer.body.size(); at += 4) {
      if (request.on_piece) request.on_piece(std::min<std::size_t>(4, answer.body.size() - at));
    }
    return answer;
  }
  // Replaces whatever the endpoint answered before, so one test can serve several descriptions in
  // turn.
  void serve_release(const nlohmann::json& description) { answers[kEndpoint] = {200, bytes_of(description.dump())}; }

  std::mutex mutex;
  std::map<std::string, HttpAnswer> answers;
  std::vector<std::string> requested;
};

// Records the bytes of each installer started, as held at that moment, and each process end.
struct FakeStarter {
  // Reads the held installer's bytes at the moment of launch, so the record shows what would
  // actually run. An unreadable holder is recorded as "unreadable: " plus its reason, which makes
  // byte comparisons fail visibly. The launch is recorded before `failure` is consulted, so a
  // refused start still appears in `launched`.
  Status launch(const HeldInstaller& installer) {
    std::lock_guard lock(mutex);
    const auto bytes = held_bytes(installer);
    launched.emplace_back(bytes ? std::string(bytes->begin(), bytes->end()) : "unreadable: " + bytes.error());
    if (failure) return fail(*failure);
    return {};
  }
  std::mutex mutex;
  std::vector<std::string> launched;
  std::optional<std::string> failure;
  // Counts calls of the end_process hook, which the tests give in place of ending the test
  // process.
  int process_ends = 0;
};

// Describes 1.0.36 for two platforms; only the linux-x86_64-appimage entry carries kInstallerUrl,
// so the download tests pass only when the updater picks the entry matching the target set in
// build.
nlohmann::json release(std::string_view signature) {
  return {{"version", "1.0.36"},
          {"notes", "Faster start."},
          {"pub_date", "2024-05-01T12:30:00Z"},
          {"platforms", {{"linux-x86_64-appimage", {{"url", kInstallerUrl}, {"signature", signature}}},
                         {"windows-x86_64-nsis", {{"url", "https://downloads.example/setup.exe"}, {"signature", "x"}}}}}};
}

class UpdaterTest : public ::testing::Test {
 protected:
  // Routes every outside effect of the plugin to the members: HTTP to `server`, launches and
  // process ends to `starter`. ASSERT_TRUE here returns only from build, so a failed build is
  // recorded as fatal yet the calling test keeps running.
  void build(std::string public_key = std::string(vectors::kReleaseKey)) {
    Builder builder;
    builder.plugin(make_updater_plugin(
        {.endpoint = kEndpoint, .public_key = std::move(public_key)},
        {.http_get = [this](const HttpGet& r) { return server.get(r); },
         .launch_installer = [this](const HeldInstaller& installer) { return starter.launch(installer); },
         .end_process = [this] { ++starter.process_ends; },
         .target = {.platform = "linux-x86_64", .installer_kind = "appimage"}}));
    ASSERT_TRUE(app.build(std::move(builder)));
  }

  // Serves a release whose installer is `installer` signed with `signature`, and checks for it.
  std::uint32_t offer(std::string_view installer, std::string_view signature) {
    // Each call is a fresh check, so a loop of offers gets a new resource id every time; when
    // nothing is offered, value() falls back to 0.
    server.serve_release(release(signature));
    server.answers[kInstallerUrl] = {200, bytes_of(installer)};
    const auto answer = app.invoke("main", "plugin:updater|check", {});
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.value.value("rid", 0u);
  }

  // Where earlier versions kept downloads; nothing goes there now.
  std::filesystem::path updates_dir() const { return app.fake_dirs().cache_dir() / "updates"; }
  // An absent folder counts as empty, so the tests pass whether or not the plugin ever creates it.
  bool updates_dir_empty() const {
    return !std::filesystem::exists(updates_dir()) || std::filesystem::is_empty(updates_dir());
  }

  // Declared before `app`, so they outlive it: members are destroyed in reverse order, and the
  // plugin's hooks capture `this`.
  FakeServer server;
  FakeStarter starter;
  FakeApp app;
};

// The file is written before build, so its absence afterwards shows the folder is cleared while
// the plugin is built, before any command runs.
TEST_F(UpdaterTest, InstallersOfEarlierRunsAreGoneAtStart) {
  std::filesystem::create_directories(updates_dir());
  std::ofstream(updates_dir() / "3-Moxlin-1.0.35-x86_64.AppImage") << "the installer that started this run";
  build();
  EXPECT_TRUE(updates_dir_empty());
}

// The answer renames pub_date to date and keeps version and notes; only the endpoint is requested,
// so checking downloads no installer. A second check of the same release still gets a new id.
TEST_F(UpdaterTest, CheckOffersANewerReleaseUnderAResourceId) {
  build();
  server.serve_release(release("sig"));
  const auto answer = app.invoke("main", "plugin:updater|check", {});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value, (nlohmann::json{{"rid", 1}, {"version", "1.0.36"}, {"date", "2024-05-01T12:30:00Z"}, {"notes", "Faster start."}}));
  EXPECT_EQ(server.requested, std::vector<std::string>{kEndpoint});

  EXPECT_EQ(app.invoke("main", "plugin:updater|check", {}).value["rid"], 2) << "every offer has its own id";
}

// Four outcomes in turn: a 204 with no body and a description that is not newer both answer null,
// a matching entry without url names the missing field, and no answer at all passes the connection
// sentence through unchanged.
TEST_F(UpdaterTest, CheckAnswersNullOrTheReasonItCouldNot) {
  build();
  server.answers[kEndpoint] = {204, {}};
  EXPECT_EQ(app.invoke("main", "plugin:updater|check", {}).value, nullptr);

  auto same = release("sig");
  same["version"] = "1.0.35";
  server.serve_release(same);
  EXPECT_EQ(app.invoke("main", "plugin:updater|check", {}).value, nullptr);

  auto no_url = release("sig");
  no_url["platforms"]["linux-x86_64-appimage"].erase("url");
  server.serve_release(no_url);
  EXPECT_EQ(app.invoke("main", "plugin:updater|check", {}).error, "The update description does not set the field \"url\".");

  server.answers.clear();
  EXPECT_EQ(app.invoke("main", "plugin:updater|check", {}).error, std::string("Could not connect to ") + kEndpoint + ".");
}

TEST_F(UpdaterTest, AVerifiedInstallerIsHeldStartedAndTheProcessEnds) {
  build();
  const auto rid = offer(vectors::kMessage, vectors::kReleaseSignature);
  // onEvent names channel 7, whose frames are read back below.
  const auto answer = app.invoke("main", "plugin:updater|download_and_install",
                                 {{"rid", rid}, {"onEvent", {{"__channel", 7}}}});
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(starter.launched, std::vector<std::string>{std::string(vectors::kMessage)});
  EXPECT_EQ(starter.process_ends, 1);
  EXPECT_TRUE(updates_dir_empty()) << "the installer never touches the disk";

  // Progress: the announced length, pieces adding up to it, the end of the download.
  const auto frames = app.channel_messages(7);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames.front()["message"], (nlohmann::json{{"event", "Started"}, {"data", {{"contentLength", vectors::kMessage.size()}}}}));
  std::size_t received = 0;
  // Frames between the first and the last two are progress pieces: i + 2 < size stops before
  // Finished and the end frame. The server cuts the body into fours, so their chunkLength values
  // must add up to the full length.
  for (std::size_t i = 1; i + 2 < frames.size(); ++i) received += frames[i]["message"]["data"]["chunkLength"].get<std::size_t>();
  EXPECT_EQ(received, vectors::kMessage.size());
  EXPECT_EQ(frames[frames.size() - 2]["message"], (nlohmann::json{{"event", "Finished"}}));
  EXPECT_EQ(frames.back().value("end", false), true);
}

// install before download fails, download alone launches nothing, and the later install starts the
// bytes held by that download.
TEST_F(UpdaterTest, DownloadThenInstallInTwoSteps) {
  build();
  const auto rid = offer(vectors::kMessage, vectors::kReleaseSignature);
  EXPECT_EQ(app.invoke("main", "plugin:updater|install", {{"rid", rid}}).error, "This update has not been downloaded yet.");
  ASSERT_TRUE(app.invoke("main", "plugin:updater|download", {{"rid", rid}}).ok);
  EXPECT_TRUE(starter.launched.empty());
  ASSERT_TRUE(app.invoke("main", "plugin:updater|install", {{"rid", rid}}).ok);
  EXPECT_EQ(starter.launched, std::vector<std::string>{std::string(vectors::kMessage)});
  EXPECT_EQ(starter.process_ends, 1);
}

TEST_F(UpdaterTest, AnInstallerThatDoesNotVerifyIsNeverHeldOrStarted) {
  build();
  struct Case {
    const char* what;
    std::string_view installer;
    std::string_view signature;
    std::string error;
  };
  const Case cases[] = {
      {"signed with another key", vectors::kMessage, vectors::kOtherKeySignature, "The signature verification failed"},
      {"bytes changed", "the bytes of an installer, changed\n", vectors::kReleaseSignature, "The signature verification failed"},
      {"trusted comment edited", vectors::kMessage, vectors::kReleaseTamperedSignature, "The signature verification failed"},
      // Correctly signed, but for another release than the description offers.
      {"an older release offered as 1.0.36", vectors::kMessage, vectors::kDowngradeSignature,
       "The signature verification failed: the installer was signed as version 1.0.30 for linux-x86_64, not as "
       "version 1.0.36 for linux-x86_64."},
      {"another platform's installer", vectors::kMessage, vectors::kOtherPlatformSignature,
       "The signature verification failed: the installer was signed as version 1.0.36 for windows-x86_64, not as "
       "version 1.0.36 for linux-x86_64."},
      {"a signature that names no release", vectors::kMessage, vectors::kUnnamedReleaseSignature,
       "The signature verification failed: the installer was signed as version (none) for (none), not as "
       "version 1.0.36 for linux-x86_64."},
      {"signature not Base64", vectors::kMessage, "%%% not base64 %%%", "The update signature could not be read: it is not valid Base64."},
  };
  // Every case checks anew, so each gets its own rid and no held download of one case can carry
  // into the next.
  for (const auto& c : cases) {
    const auto rid = offer(c.installer, c.signature);
    EXPECT_EQ(app.invoke("main", "plugin:updater|download_and_install", {{"rid", rid}}).error, c.error) << c.what;
  }
  // Checked after all seven cases: none of the failures reached the starter or the process end.
  EXPECT_TRUE(starter.launched.empty());
  EXPECT_EQ(starter.process_ends, 0);
  EXPECT_TRUE(updates_dir_empty());
}

TEST_F(UpdaterTest, AnInstallerThatCannotStartLeavesTheProgramRunningAndCanBeRetried) {
  build();
  const auto rid = offer(vectors::kMessage, vectors::kReleaseSignature);
  starter.failure = "The installer could not be started: Exec format error.";
  // The starter's sentence reaches the page verbatim and the process keeps running; clearing it
  // and retrying the same rid then succeeds, so a failed start leaves the offer usable.
  EXPECT_EQ(app.invoke("main", "plugin:updater|download_and_install", {{"rid", rid}}).error, *starter.failure);
  EXPECT_EQ(starter.process_ends, 0);
  EXPECT_TRUE(updates_dir_empty());

  starter.failure.reset();
  EXPECT_TRUE(app.invoke("main", "plugin:updater|download_and_install", {{"rid", rid}}).ok);
  EXPECT_EQ(starter.process_ends, 1);
}

// The real start of the installer, with a stand-in server and without ending this process.
class UpdaterStartingInstallers : public UpdaterTest {
 protected:
  // Same wiring as build except that launch goes to the system launcher; end_process still only
  // counts, so a successful start cannot end the test run.
  void build_with_system_start() {
    Builder builder;
    builder.plugin(make_updater_plugin(
        {.endpoint = kEndpoint, .public_key = std::string(vectors::kReleaseKey)},
        {.http_get = [this](const HttpGet& r) { return server.get(r); },
         .launch_installer = system_updater_services().launch_installer,
         .end_process = [this] { ++starter.process_ends; },
         .target = {.platform = "linux-x86_64", .installer_kind = "appimage"}}));
    ASSERT_TRUE(app.build(std::move(builder)));
  }
  // A script that leaves `word` in `marker` when it runs.
  static std::string script_leaving(const std::filesystem::path& marker, std::string_view word) {
    // The word goes to a .part file that is then renamed, so the marker's existence means the
    // script ran to its end.
    return "#!/bin/sh\necho " + std::string(word) + " > '" + marker.string() + ".part' && mv '" + marker.string() +
           ".part' '" + marker.string() + "'\n";
  }
};

TEST_F(UpdaterStartingInstallers, WhatRunsIsWhatWasVerifiedEvenIfTheSavedFileIsReplacedBeforeInstall) {
  build_with_system_start();
  const auto marker = app.fake_dirs().root() / "installer-ran";
  // Signed for the test key over these exact bytes, so the script must be the signed message.
  const std::string verified = std::string(vectors::kMessage);
  const auto rid = offer(verified, vectors::kReleaseSignature);
  ASSERT_TRUE(app.invoke("main", "plugin:updater|download", {{"rid", rid}}).ok);
  // Another program of the same user puts its own program wherever the download could be: every
  // file in the updates folder, and the name earlier versions saved it under.
  std::filesystem::create_directories(updates_dir());
  // A set, because the fixed name may also turn up in the directory scan.
  std::set<std::filesystem::path> targets{updates_dir() / "1-Moxlin-1.0.36-x86_64.AppImage"};
  for (const auto& entry : std::filesystem::directory_iterator(updates_dir())) targets.insert(entry.path());
  for (const auto& target : targets) {
    // Removing first gives a new file, and owner_all makes it executable, so starting any of these
    // paths would run the script.
    std::filesystem::remove(target);
    std::ofstream(target) << script_leaving(marker, "replaced");
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  }
  const auto installed = app.invoke("main", "plugin:updater|install", {{"rid", rid}});
  // The signed message is not a program: a faithful start fails with the system's reason; a start
  // of the replaced file would succeed and leave its marker.
  EXPECT_EQ(installed.error, "The installer could not be started: Exec format error.");
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the replaced file ran";
  EXPECT_EQ(starter.process_ends, 0);
}

// After close, the closed id behaves for every command, close included, like 999, an id that never
// existed.
TEST_F(UpdaterTest, ResourceIdsThatAreGoneOrNeverWere) {
  build();
  const auto rid = offer(vectors::kMessage, vectors::kReleaseSignature);
  ASSERT_TRUE(app.invoke("main", "plugin:updater|download", {{"rid", rid}}).ok);
  EXPECT_TRUE(app.invoke("main", "plugin:updater|close", {{"rid", rid}}).ok);
  for (const char* command : {"download", "install", "download_and_install", "close"}) {
    EXPECT_EQ(app.invoke("main", std::string("plugin:updater|") + command, {{"rid", rid}}).error, kUnknownUpdate) << command;
    EXPECT_EQ(app.invoke("main", std::string("plugin:updater|") + command, {{"rid", 999}}).error, kUnknownUpdate) << command;
  }
  // A rid written as a string is refused with some error, whatever its wording.
  EXPECT_NE(app.invoke("main", "plugin:updater|download", {{"rid", "1"}}).error, "") << "rid must be a number";
  EXPECT_TRUE(starter.launched.empty());
}

TEST_F(UpdaterTest, AFailedDownloadIsReported) {
  build();
  const auto rid = offer(vectors::kMessage, vectors::kReleaseSignature);
  // Replaces only the installer's answer; the offer made earlier still points at kInstallerUrl.
  server.answers[kInstallerUrl] = {404, bytes_of("not here")};
  EXPECT_EQ(app.invoke("main", "plugin:updater|download_and_install", {{"rid", rid}}).error,
            "The installer download failed: the server answered with status 404.");
  EXPECT_TRUE(starter.launched.empty());
}

TEST_F(UpdaterTest, ABuildWithoutAUsableKeyOffersNothing) {
  // With this key, check fails with the key sentence before asking the server anything.
  build("");
  server.serve_release(release(vectors::kReleaseSignature));
  EXPECT_EQ(app.invoke("main", "plugin:updater|check", {}).error,
            "This build cannot verify updates. The built-in update key is not a usable public key.");
  EXPECT_TRUE(server.requested.empty());
}

}  // namespace
}  // namespace moxlin::shell::core
