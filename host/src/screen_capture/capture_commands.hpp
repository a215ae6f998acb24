#pragma once
// The capture commands: listing sources, starting a session that streams frames and audio on two
// channels, acknowledging delivered frames, stopping.
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::screen_capture {

shell::CommandSpec capture_sources_command();
shell::CommandSpec start_capture_command();
shell::CommandSpec acknowledge_capture_command();
shell::CommandSpec acknowledge_capture_audio_command();
shell::CommandSpec stop_capture_command();

}  // namespace moxlin::host::screen_capture
