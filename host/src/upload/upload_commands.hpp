#pragma once
// upload_chunk: one piece of a file as a raw body with its storage address and range in headers.
#include "moxlin/shell/ipc.hpp"

namespace moxlin::host::upload {

shell::CommandSpec upload_chunk_command();

}  // namespace moxlin::host::upload
