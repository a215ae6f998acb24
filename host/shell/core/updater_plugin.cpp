// The updater plugin: reads the release description from the update endpoint, offers a newer
// release to the page, downloads its installer, trusts it only when its signature verifies
// against the public key built into the program and names the offered version and this platform,
// holds exactly those bytes until install, and starts them, ending this process.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/installer_launch.hpp"
#include "core/minisign.hpp"
#include "core/signed_release.hpp"
#include "core/update_offers.hpp"
#include "core/updater.hpp"
#include "moxlin/shell/log.hpp"

namespace moxlin::shell {
namespace core {
namespace {

constexpr std::chrono::seconds kCheckTimeout{30};
constexpr std::size_t kMaxInstallerNameLength = 100;

// Where earlier versions kept downloaded installers on disk; installers never go there any more.
std::filesystem::path legacy_updates_dir(const AppHandle& app) { return app.dirs().cache_dir() / "updates"; }

std::uint32_t rid_arg(const Invocation& call) { return call.args.at("rid").get<std::uint32_t>(); }

Json offer_json(std::uint32_t rid, const Release& release) {
  Json offer{{"rid", rid}, {"version", release.version}};
  if (release.date) offer["date"] = *release.date;
  if (release.notes) offer["notes"] = *release.notes;
  return offer;
}

// The installer keeps the name it was published under (an AppImage is recognised by it), cut
// down to characters that are safe in a name and prefixed with the offer's id.
std::string installer_file_name(std::uint32_t rid, const std::string& url) {
  auto path = url.substr(0, url.find_first_of("?#"));
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) path = path.substr(slash + 1);
  std::string name;
  for (char c : path) {
    const bool safe = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    if (safe && name.size() < kMaxInstallerNameLength) name.push_back(c);
  }
  return std::to_string(rid) + "-" + (name.empty() ? "installer" : name);
}

// Reports download progress to the page when it passed a channel, and closes the channel when
// the download ends either way.
class ProgressReport {
 public:
  explicit ProgressReport(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  ~ProgressReport() {
    if (channel_) channel_->close();
  }
  ProgressReport(const ProgressReport&) = delete;
  ProgressReport& operator=(const ProgressReport&) = delete;
  void started(std::optional<std::uint64_t> length) {
    send({{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
  }
  void piece(std::uint64_t length) { send({{"event", "Progress"}, {"data", {{"chunkLength", length}}}}); }
  void finished() { send({{"event", "Finished"}}); }

 private:
  void send(const Json& message) {
    if (channel_) channel_->send(message);
  }
  std::shared_ptr<Channel> channel_;
};

class UpdaterPlugin final : public Plugin {
 public:
  UpdaterPlugin(UpdaterSettings settings, UpdaterServices services)
      : settings_(std::move(settings)), services_(std::move(services)), key_(read_signing_key(settings_.public_key)) {}

  std::string name() const override { return "updater"; }

  // A build without a usable key still starts; its checks say why they cannot offer anything.
  Status initialize(AppHandle& app) override {
    // Versions before this one kept downloads on disk; whatever they left there can go.
    std::error_code ignored;
    std::filesystem::remove_all(legacy_updates_dir(app), ignored);
    return {};
  }

  CommandTable commands() override {
    const ArgSpec rid{"rid", ArgType::U32};
    const ArgSpec progress{"onEvent", ArgType::Channel, /*optional=*/true};
    return {
        {.name = "plugin:updater|check", .mode = Mode::Async, .body = [this](CommandContext& ctx) { return check(ctx); }},
        {.name = "plugin:updater|download", .mode = Mode::Async, .args = {rid, progress},
         .body = [this](CommandContext& ctx) { return download(ctx); }},
        {.name = "plugin:updater|install", .mode = Mode::Async, .args = {rid},
         .body = [this](CommandContext& ctx) { return install(ctx); }},
        {.name = "plugin:updater|download_and_install", .mode = Mode::Async, .args = {rid, progress},
         .body = [this](CommandContext& ctx) { return download_and_install(ctx); }},
        {.name = "plugin:updater|close", .args = {rid}, .body = [this](CommandContext& ctx) { return close(ctx); }},
    };
  }

 private:
  CommandResult check(CommandContext& ctx);
  CommandResult download(CommandContext& ctx);
  CommandResult install(CommandContext& ctx);
  CommandResult download_and_install(CommandContext& ctx);
  CommandResult close(CommandContext& ctx);

  Status key_usable() const;
  Result<std::optional<Release>> fetch_release(const AppHandle& app);
  Result<Bytes> fetch_verified_installer(const Release& release, ProgressReport& progress);
  bool https_redirects_only() const { return !settings_.follow_http_redirects; }
  Status download_offer(std::uint32_t rid, const std::shared_ptr<Channel>& channel);
  Status install_offer(std::uint32_t rid);

  UpdaterSettings settings_;
  UpdaterServices services_;
  Result<SigningKey> key_;
  UpdateOffers offers_;
};

Result<std::optional<Release>> UpdaterPlugin::fetch_release(const AppHandle& app) {
  if (settings_.endpoint.empty()) return fail("This build has no update address.");
  if (auto usable = key_usable(); !usable) return std::unexpected(usable.error());
  auto answer = services_.http_get({.url = settings_.endpoint,
                                    .headers = {"Accept: application/json", "User-Agent: Moxlin/" + app.info().version},
                                    .max_body_bytes = kMaxReleaseDescriptionBytes,
                                    .https_redirects_only = https_redirects_only(),
                                    .total_timeout = kCheckTimeout});
  if (!answer) return std::unexpected(answer.error());
  const std::string_view body(reinterpret_cast<const char*>(answer->body.data()), answer->body.size());
  return read_release(static_cast<int>(answer->status), body, app.info().version, services_.target);
}

CommandResult UpdaterPlugin::check(CommandContext& ctx) {
  auto release = fetch_release(ctx.app);
  if (!release) return std::unexpected(release.error());
  if (!*release) return null_reply();
  const auto rid = offers_.add(**release);
  return Reply{offer_json(rid, **release)};
}

Status UpdaterPlugin::key_usable() const {
  if (!key_) return fail("This build cannot verify updates. " + key_.error());
  return {};
}

Result<Bytes> UpdaterPlugin::fetch_verified_installer(const Release& release, ProgressReport& progress) {
  if (auto usable = key_usable(); !usable) return std::unexpected(usable.error());
  auto answer = services_.http_get({.url = release.url,
                                    .headers = {"Accept: application/octet-stream"},
                                    .max_body_bytes = kMaxInstallerBytes,
                                    .https_redirects_only = https_redirects_only(),
                                    .on_start = [&progress](auto length) { progress.started(length); },
                                    .on_piece = [&progress](auto length) { progress.piece(length); }});
  if (!answer) return std::unexpected(answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return fail("The installer download failed: the server answered with status " + std::to_string(answer->status) + ".");
  }
  progress.finished();
  auto comment = verify_signature(answer->body, release.signature, *key_);
  if (!comment) return std::unexpected(comment.error());
  if (auto named = check_signed_release(*comment, release.version, services_.target.platform); !named) {
    return std::unexpected(named.error());
  }
  return std::move(answer->body);
}

Status UpdaterPlugin::download_offer(std::uint32_t rid, const std::shared_ptr<Channel>& channel) {
  auto release = offers_.begin(rid);
  if (!release) return std::unexpected(release.error());
  ProgressReport progress(channel);
  auto bytes = fetch_verified_installer(*release, progress);
  if (!bytes) {
    offers_.release(rid);
    return std::unexpected(bytes.error());
  }
  // From here on only the held copy counts: it is what was verified, and nothing can change it.
  auto held = hold_installer(*bytes, installer_file_name(rid, release->url));
  if (!held) {
    offers_.release(rid);
    return std::unexpected(held.error());
  }
  if (!offers_.finish(rid, std::move(*held))) return fail(kUnknownUpdate);
  return {};
}

Status UpdaterPlugin::install_offer(std::uint32_t rid) {
  auto release = offers_.begin(rid);
  if (!release) return std::unexpected(release.error());
  const auto installer = offers_.installer(rid);
  if (!installer) {
    offers_.finish(rid, nullptr);
    return fail("This update has not been downloaded yet.");
  }
  if (auto launched = services_.launch_installer(*installer); !launched) {
    // Nothing was started: the program keeps running and the page hears the system's reason.
    offers_.finish(rid, nullptr);
    return launched;
  }
  services_.end_process();
  offers_.finish(rid, nullptr);
  return {};
}

CommandResult UpdaterPlugin::download(CommandContext& ctx) {
  const auto channel = ctx.channels.contains("onEvent") ? ctx.channels.at("onEvent") : nullptr;
  if (auto done = download_offer(rid_arg(ctx.call), channel); !done) return std::unexpected(done.error());
  return null_reply();
}

CommandResult UpdaterPlugin::install(CommandContext& ctx) {
  if (auto done = install_offer(rid_arg(ctx.call)); !done) return std::unexpected(done.error());
  return null_reply();
}

CommandResult UpdaterPlugin::download_and_install(CommandContext& ctx) {
  if (auto downloaded = download(ctx); !downloaded) return downloaded;
  return install(ctx);
}

CommandResult UpdaterPlugin::close(CommandContext& ctx) {
  if (auto closed = offers_.close(rid_arg(ctx.call)); !closed) return std::unexpected(closed.error());
  return null_reply();
}

}  // namespace

UpdaterServices system_updater_services() {
  return {.http_get = http_get,
          .launch_installer = launch_installer,
          .end_process =
              [] {
                // The installer replaces this program and starts the new version, which must find
                // the single-instance lock free: the process ends now, not after an orderly
                // teardown that a new start could race.
                log::stop();
                std::fflush(nullptr);
                std::_Exit(0);
              },
          .target = this_build_target()};
}

std::unique_ptr<Plugin> make_updater_plugin(UpdaterSettings settings, UpdaterServices services) {
  return std::make_unique<UpdaterPlugin>(std::move(settings), std::move(services));
}

}  // namespace core

std::unique_ptr<Plugin> updater_plugin(UpdaterSettings settings) {
  return core::make_updater_plugin(std::move(settings), core::system_updater_services());
}

}  // namespace moxlin::shell
