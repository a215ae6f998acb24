#include "upload/upload_commands.hpp"

#include "lib/not_available.hpp"

namespace moxlin::host::upload {

shell::CommandSpec upload_chunk_command() {
  return {.name = "upload_chunk", .mode = shell::Mode::Async, .raw_body = true, .body = not_available_yet};
}

}  // namespace moxlin::host::upload
