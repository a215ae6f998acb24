/*
 * Declares the capture commands with their argument shapes, while every body is not_available_yet,
 * so the page can call each one and gets that answer back.
 */
#include "screen_capture/capture_commands.hpp"

#include "lib/not_available.hpp"

namespace moxlin::host::screen_capture {
namespace {

using shell::ArgType;
using shell::Mode;

// The acknowledge and stop commands share this shape: synchronous, with one text id that names the
// session.
shell::CommandSpec session_command(std::string name) {
  return {.name = std::move(name), .mode = Mode::Sync, .args = {{"id", ArgType::Text}}, .body = not_available_yet};
}

}  // namespace

shell::CommandSpec capture_sources_command() {
  return {.name = "capture_sources", .mode = Mode::Async, .body = not_available_yet};
}

shell::CommandSpec start_capture_command() {
  // frames and audio are channels the page passes in; sourceId is a 32-bit unsigned number.
  return {.name = "start_capture",
          .mode = Mode::Async,
          .args = {{"kind", ArgType::Text},
                   {"sourceId", ArgType::U32},
                   {"frames", ArgType::Channel},
                   {"audio", ArgType::Channel},
                   {"shareAudio", ArgType::Flag}},
          .body = not_available_yet};
}

shell::CommandSpec acknowledge_capture_command() { return session_command("acknowledge_capture"); }
shell::CommandSpec acknowledge_capture_audio_command() { return session_command("acknowledge_capture_audio"); }
shell::CommandSpec stop_capture_command() { return session_command("stop_capture"); }

}  // namespace moxlin::host::screen_capture
