/*
 * Stands in for the shell application in tests: it builds plugins and the IPC router through the
 * same assembly code, but keeps windows, events, exit codes, restarts and tray settings as plain
 * fields that tests read back. A call from a page goes through page() to a connection keyed by
 * label and origin, then into the router as wire text or binary frames; replies land in the inbox,
 * and wait_reply runs the runtime's posted work until one appears. build must succeed before any
 * call, since without a router calls get ids but are never answered. mutex_ is held around the
 * windows, pages, events, exit code and restart count.
 */
#include "testing/fake_app.hpp"

#include <algorithm>

#include "core/app_assembly.hpp"
#include "core/wire_format.hpp"

namespace moxlin::shell {
namespace {

// The fake's single-instance plugin: no lock and no socket; it hands the handler to the FakeApp
// so simulate_second_instance can play a second start.
class FakeSingleInstancePlugin final : public Plugin {
 public:
  explicit FakeSingleInstancePlugin(SecondInstanceHandler handler) : handler_(std::move(handler)) {}
  std::string name() const override { return "single-instance"; }
  // Refuses any handle that is not a FakeApp; otherwise the handler is passed on, and
  // simulate_second_instance calls it later.
  Status initialize(AppHandle& app) override {
    auto* fake = dynamic_cast<testing::FakeApp*>(&app);
    if (!fake) return fail("The fake single-instance plugin runs only inside the fake application.");
    fake->set_second_instance_handler(handler_);
    return {};
  }

 private:
  SecondInstanceHandler handler_;
};

}  // namespace

// The handler is held by the plugin until initialize gives it to the FakeApp.
std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceHandler handler) {
  return std::make_unique<FakeSingleInstancePlugin>(std::move(handler));
}

}  // namespace moxlin::shell

namespace moxlin::shell::testing {
namespace {

// Wraps a plugin to note, in `order`, the moment its initialize runs.
class RecordingPlugin final : public Plugin {
 public:
  RecordingPlugin(std::unique_ptr<Plugin> inner, std::vector<std::string>& order)
      : inner_(std::move(inner)), order_(order) {}
  std::string name() const override { return inner_->name(); }
  // The name is recorded before delegating, so plugin_order also lists a plugin whose initialize
  // then fails.
  Status initialize(AppHandle& app) override {
    order_.push_back(inner_->name());
    return inner_->initialize(app);
  }
  CommandTable commands() override { return inner_->commands(); }

 private:
  std::unique_ptr<Plugin> inner_;
  // Refers to the FakeApp's plugin_order, which the FakeApp keeps alongside the plugins it owns.
  std::vector<std::string>& order_;
};

}  // namespace

Context FakeApp::default_context() {
  Context context;
  context.info = {.product_name = "Moxlin", .version = "1.0.35", .identifier = "app.moxlin.desktop.test"};
  context.main_window = {.label = "main",
                         .url = "/signin",
                         .title = "Moxlin",
                         .inner_size = {1280, 840},
                         .min_inner_size = Size{800, 600}};
  // "main" and "call-42" may use the bridge; "settings" may not.
  context.may_use_bridge = [](const std::string& label) { return label == "main" || label.starts_with("call-"); };
  return context;
}

FakeApp::FakeApp(Context context, std::vector<std::string> process_args)
    : context_(std::move(context)),
      process_args_(std::move(process_args)),
      inbox_(std::make_shared<PageInbox>(wakeup_)),
      deep_links_({}, [this](const std::vector<std::string>& links) { emit("deep-link://new-url", Json(links)); }),
      runtime_(wakeup_) {}

// The runtime is shut down first, while every other member still exists.
FakeApp::~FakeApp() { runtime_.shut_down(); }

Status FakeApp::build(Builder builder) {
  // Plugins are wrapped in place before build_application sees them, so plugin_order follows the
  // order in which it initializes them.
  for (auto& plugin : builder.plugins_) plugin = std::make_unique<RecordingPlugin>(std::move(plugin), plugin_order);
  window_events_ = builder.window_events_;
  auto built = core::build_application(*this, builder, context_.main_window);
  // A failed build returns before router_ is set, leaving every later call unanswered.
  if (!built) return built;
  router_ = std::make_unique<core::IpcRouter>(
      *this, core::RouterConfig{.origin = context_.origin,
                                .may_use_bridge = context_.may_use_bridge,
                                .host_commands = std::move(builder.commands_),
                                .shell_commands = core::shell_command_table(builder.plugins_)});
  // Moved only after shell_command_table has read them.
  plugins_ = std::move(builder.plugins_);  // their commands may refer to them
  return {};
}

std::shared_ptr<FakeConnection> FakeApp::page(const std::string& label, const std::string& origin) {
  std::lock_guard lock(mutex_);
  // A new label and origin pair gets an empty slot from operator[], filled once; later calls with
  // the same pair return that same connection.
  auto& connection = pages_[{label, origin}];
  if (!connection) connection = std::make_shared<FakeConnection>(label, origin, inbox_);
  return connection;
}

std::int64_t FakeApp::start_invoke(const std::string& label, const std::string& command, Json args,
                                   std::optional<std::string> origin) {
  // An id is taken even without a router, so every call still gets a distinct id.
  const std::int64_t id = next_call_id_++;
  if (!router_) return id;  // never answered: there is no application to answer
  const auto from = page(label, origin.value_or(context_.origin.custom_form()));
  router_->on_text(from, core::wire::dump(Json{{"id", id}, {"cmd", command}, {"args", std::move(args)}}));
  return id;
}

PageReply FakeApp::invoke(const std::string& label, const std::string& command, Json args,
                          std::optional<std::string> origin) {
  return wait_reply(start_invoke(label, command, std::move(args), std::move(origin)));
}

std::int64_t FakeApp::start_invoke_raw(const std::string& label, const std::string& command, std::size_t size,
                                       std::map<std::string, std::string> headers) {
  const std::int64_t id = next_call_id_++;
  if (router_) {
    const Json header{{"id", id}, {"cmd", command}, {"headers", std::move(headers)}};
    // Only the header announcing `size` body bytes is sent here; the body follows through
    // send_body_frame.
    router_->on_text(page(label, context_.origin.custom_form()), core::wire::raw_header(header, size));
  }
  return id;
}

void FakeApp::send_body_frame(const std::string& label, std::span<const std::uint8_t> frame) {
  if (router_) router_->on_binary(page(label, context_.origin.custom_form()), frame);
}

PageReply FakeApp::invoke_json_in_place_of_body(const std::string& label, const std::string& command, Json body,
                                                std::map<std::string, std::string> headers) {
  const std::int64_t id = next_call_id_++;
  if (router_) {
    // The body travels as "args" in one text message, in place of the binary frames a raw call
    // would send.
    const Json call{{"id", id}, {"cmd", command}, {"args", std::move(body)}, {"headers", std::move(headers)}};
    router_->on_text(page(label, context_.origin.custom_form()), core::wire::dump(call));
  }
  return wait_reply(id);
}

void FakeApp::close_page(const std::string& label) {
  // page() creates the connection if the label had none; it is disconnected before the router
  // hears of the close.
  auto connection = page(label, context_.origin.custom_form());
  connection->disconnect();
  if (router_) router_->on_closed(*connection);
}

PageReply FakeApp::invoke_raw(const std::string& label, const std::string& command, std::span<const std::uint8_t> body,
                              std::map<std::string, std::string> headers) {
  const std::int64_t id = start_invoke_raw(label, command, body.size(), std::move(headers));
  // A 10-byte body with 4-byte frames would go as 4, 4 and 2 bytes; an empty body sends no frames.
  for (std::size_t at = 0; at < body.size(); at += kBodyFrameBytes) {
    send_body_frame(label, body.subspan(at, std::min(kBodyFrameBytes, body.size() - at)));
  }
  return wait_reply(id);
}

PageReply FakeApp::wait_reply(std::int64_t id, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The generation is read before the posted work runs, so a wakeup arriving meanwhile makes
    // wait_past return at once instead of being missed.
    const auto seen = wakeup_.generation();
    runtime_.run_posted();
    // Idleness is read before the reply: work that answers and then ends has answered by then.
    const bool idle = !runtime_.busy();
    if (auto reply = inbox_->reply(id)) return *reply;
    // An empty PageReply means no reply came: either nothing was left running or the limit passed.
    if (idle || std::chrono::steady_clock::now() >= deadline) return PageReply{};
    wakeup_.wait_past(seen, std::chrono::milliseconds(50));
  }
}

std::vector<Json> FakeApp::channel_messages(std::uint32_t channel_id) {
  // Posted work runs first, so frames it sends are already in the inbox.
  runtime_.run_posted();
  return inbox_->channel_frames(channel_id);
}

WindowEvent FakeApp::fire_window_event(const std::string& label, WindowEventKind kind) {
  WindowEvent event{.kind = kind};
  const auto target = std::dynamic_pointer_cast<FakeWindow>(window(label));
  // An unknown label, or a window that is no FakeWindow, gets the event back untouched and no
  // handler runs.
  if (!target) return event;
  if (kind == WindowEventKind::Focused || kind == WindowEventKind::Blurred) {
    target->focused = kind == WindowEventKind::Focused;
    emit_to(label, "shell://window-focus", Json(target->focused));
  }
  if (kind == WindowEventKind::Destroyed) {
    std::lock_guard lock(mutex_);
    target->destroyed = true;
    windows_.erase(label);
    destroyed_windows_.push_back(target);
    // Every connection of the window's pages is disconnected and dropped; the window itself stays
    // reachable in destroyed_windows_.
    for (auto& [key, connection] : pages_) {
      if (key.first == label) connection->disconnect();
    }
    std::erase_if(pages_, [&](const auto& entry) { return entry.first.first == label; });
  }
  // The builder's window handler runs before the window's own.
  if (window_events_) window_events_(*target, event);
  if (target->options.event_handler) target->options.event_handler(*target, event);
  return event;
}

void FakeApp::simulate_second_instance(std::vector<std::string> args, std::string cwd) {
  // Deep links are delivered, with notification, before the second-instance handler runs; without
  // that plugin only the deep links happen.
  deep_links_.deliver(args, /*notify=*/true);
  if (second_instance_) second_instance_(*this, args, cwd);
}

void FakeApp::run_posted() { runtime_.run_posted(); }

FakeWindow* FakeApp::fake_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> FakeApp::window(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

Result<std::shared_ptr<Window>> FakeApp::create_window(const WindowOptions& options) {
  return runtime_.run_on_event_loop([&]() -> Result<std::shared_ptr<Window>> {
    // The failure switch is checked before labels; a label already in use is refused.
    if (fail_create_window) return fail("The fake was told not to create windows.");
    std::lock_guard lock(mutex_);
    if (windows_.contains(options.label)) return fail("A window labelled " + options.label + " already exists.");
    auto created = std::make_shared<FakeWindow>(options, runtime_);
    windows_[options.label] = created;
    return std::shared_ptr<Window>(created);
  });
}

void FakeApp::record_event(std::optional<std::string> target, const std::string& event, const Json& payload) {
  std::lock_guard lock(mutex_);
  events.push_back({std::move(target), event, payload});
}

Status FakeApp::emit(const std::string& event, const Json& payload) {
  record_event(std::nullopt, event, payload);
  return {};
}

Status FakeApp::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  // Emitting to an unknown label fails and records nothing, while emit always records, with no
  // target.
  if (!window(label)) return fail("No window is labelled " + label + ".");
  record_event(label, event, payload);
  return {};
}

void FakeApp::exit(int code) {
  std::lock_guard lock(mutex_);
  exit_code = code;
}

void FakeApp::restart() {
  std::lock_guard lock(mutex_);
  ++restarts;
}

Status FakeApp::build_tray(const TrayConfig& config) {
  // fail_tray, like fail_register_scheme below, lets a test force the failure path; the config is
  // stored only on success.
  if (fail_tray) return fail("The fake was told not to build the tray.");
  tray = config;
  return {};
}

Status FakeApp::register_url_scheme(const std::string& scheme) {
  if (fail_register_scheme) return fail("The fake was told not to register URL schemes.");
  registered_schemes.push_back(scheme);
  return {};
}

}  // namespace moxlin::shell::testing
