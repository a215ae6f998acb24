#pragma once
// The operating-system services the host reaches through the shell: each one is an interface so
// the Linux backend, a future Windows backend and the in-process fake can stand behind it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moxlin/shell/result.hpp"

namespace moxlin::shell {

// What stays behind after an address was handed to the browser privately (whatever the browser
// reads the address from); dropping it removes that.
class PrivateHandOff {
 public:
  virtual ~PrivateHandOff() = default;
};

// Hands an address to the operating system's default handler (browser, mail program, settings).
// Answers once a handler has started, never waiting for it to finish, so the event loop may call
// it. Failure means no launch method could start.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual Status open(const std::string& url) = 0;
  // Hands an address that carries a secret (a sign-in's state) to the user's web browser without
  // putting it where other users can read it: on no process's command line, which every user of
  // the computer can list. Keep the hand-off until the address is of no more use.
  virtual Result<std::unique_ptr<PrivateHandOff>> open_privately(const std::string& url) = 0;
  // Opens one of the desktop's settings panels ("privacy", "camera", "microphone",
  // "notifications"): the platform's counterpart of a settings address.
  virtual Status open_settings_panel(const std::string& panel) = 0;
};

struct ClipboardImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // 8-bit RGBA, row-major; may be longer or shorter than w*h*4
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // No image on the clipboard, or the clipboard cannot be read: an error.
  virtual Result<ClipboardImage> read_image() = 0;
};

struct Notification {
  std::optional<std::int64_t> id;
  std::string title;
  std::string body;
  nlohmann::json extra = nlohmann::json::object();
  std::optional<std::string> sound;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual bool permission_granted() = 0;
  virtual Status send(const Notification&) = 0;
  // Called on the event-loop thread when the user clicks a notification sent by this process.
  virtual void on_action(std::function<void(const Notification&)> handler) = 0;
};

// Per-user directories keyed by the application identifier.
class Dirs {
 public:
  virtual ~Dirs() = default;
  virtual std::filesystem::path log_dir() const = 0;
  virtual std::filesystem::path data_dir() const = 0;
  virtual std::filesystem::path cache_dir() const = 0;
  virtual std::filesystem::path applications_dir() const = 0;  // where launcher entries live
};

struct TrayItem {
  std::string id;
  std::string text;
};

struct TrayConfig {
  std::string tooltip;
  std::vector<TrayItem> items;
  std::function<void(const std::string& item_id)> on_item;  // event-loop thread
};

}  // namespace moxlin::shell
