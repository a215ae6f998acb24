#pragma once
// The sender side of a channel the page passed as an argument: an ordered stream of frames on the
// page's own connection.
#include <cstdint>
#include <memory>

#include "core/ipc_router.hpp"

namespace moxlin::shell::core {

std::shared_ptr<Channel> make_page_channel(std::shared_ptr<Connection> page, std::uint32_t id);

}  // namespace moxlin::shell::core
