#pragma once
// Checks a call's argument object against its command's table entry before the body may run.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "moxlin/shell/ipc.hpp"

namespace moxlin::shell::core {

using ChannelMaker = std::function<std::shared_ptr<Channel>(std::uint32_t id)>;
using DecodedChannels = std::map<std::string, std::shared_ptr<Channel>>;

// Walks the table's keys in order; the first missing or wrongly typed one is the error. Channel
// arguments come back as senders made by `make_channel`. Keys the table does not name are ignored.
Result<DecodedChannels> check_arguments(const CommandSpec& command, const Json& args, const ChannelMaker& make_channel);

}  // namespace moxlin::shell::core
