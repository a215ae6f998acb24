/*
 * Builds the upload_chunk command as an async handler that hands each call's invocation to one
 * UploadRelay, which all copies of the handler share.
 */
#include "upload/upload_commands.hpp"

#include <memory>
#include <utility>

namespace moxlin::host::upload {

shell::CommandSpec upload_chunk_command(RelaySettings settings) {
  auto relay = std::make_shared<UploadRelay>(std::move(settings));
  return {.name = "upload_chunk",
          .mode = shell::Mode::Async,
          .raw_body = true,
          .json_body_allowed = true,
          .body = [relay](shell::CommandContext& ctx) { return relay->relay(ctx.call); }};
}

}  // namespace moxlin::host::upload
