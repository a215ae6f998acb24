#pragma once
// upload_chunk: one piece of a file as a raw body with its storage address and range in headers,
// relayed to the storage service as a PUT; answers the storage's status and Range header.
#include "moxlin/shell/ipc.hpp"
#include "upload/upload_relay.hpp"

namespace moxlin::host::upload {

// Each command made here owns one relay and so one HTTP client; the host's table makes one.
shell::CommandSpec upload_chunk_command(RelaySettings settings = build_relay_settings());

}  // namespace moxlin::host::upload
