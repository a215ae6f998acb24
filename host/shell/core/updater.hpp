#pragma once
// The updater plugin's parts that tests replace: the network, starting the installer and ending
// the process. updater_plugin() (moxlin/shell/app.hpp) uses the system's.
#include <functional>
#include <memory>

#include "core/http_get.hpp"
#include "core/installer_launch.hpp"
#include "core/release_description.hpp"
#include "moxlin/shell/app.hpp"

namespace moxlin::shell::core {

// Largest installer the updater downloads; it is held in memory until its signature is checked.
inline constexpr std::size_t kMaxInstallerBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxReleaseDescriptionBytes = std::size_t{1} << 20;

struct UpdaterServices {
  std::function<Result<HttpAnswer>(const HttpGet&)> http_get;
  std::function<Status(const HeldInstaller&)> launch_installer;
  // Runs once the installer has started; the system's ends the process at once with code 0.
  std::function<void()> end_process;
  ReleaseTarget target;
};

UpdaterServices system_updater_services();

// Commands: "plugin:updater|check" answers null or {rid, version, date?, notes?};
// "download" {rid, onEvent?} fetches and verifies the installer (progress on the channel:
// {event: "Started", data: {contentLength}}, {event: "Progress", data: {chunkLength}},
// {event: "Finished"}); "install" {rid} starts a downloaded installer and ends the process;
// "download_and_install" {rid, onEvent?} does both; "close" {rid} forgets the update.
std::unique_ptr<Plugin> make_updater_plugin(UpdaterSettings settings, UpdaterServices services);

}  // namespace moxlin::shell::core
