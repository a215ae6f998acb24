/*
 * Validates a command call's JSON arguments against the command's ArgSpec list in table order.
 * Integers count whether the JSON holds them as signed or unsigned, as long as they fit in 32
 * bits. Channel arguments are objects carrying a "__channel" id, and the caller's factory turns
 * each one into a sender.
 */
#include "core/argument_check.hpp"

#include <limits>
#include <optional>

#include "core/ipc_router.hpp"

namespace moxlin::shell::core {
namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();

// JSON parsed from the page holds non-negative integers as unsigned, but values built in C++
// (tests, other hosts) may be signed; both count.
std::optional<std::uint32_t> as_u32(const Json& value) {
  // Both branches reject values above 4294967295, and the signed branch also rejects negatives: -1
  // and 4294967296 give nullopt, while 7 gives 7.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= kU32Max) return static_cast<std::uint32_t>(n);
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= kU32Max) return static_cast<std::uint32_t>(n);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> channel_id(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find("__channel");
  if (it == value.end()) return std::nullopt;
  return as_u32(*it);
}

// A value outside the listed ArgType cases falls out of the switch and counts as wrongly typed.
bool has_type(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::Text: return value.is_string();
    case ArgType::Flag: return value.is_boolean();
    case ArgType::U32: return as_u32(value).has_value();
    case ArgType::Channel: return channel_id(value).has_value();
  }
  return false;
}

}  // namespace

Result<DecodedChannels> check_arguments(const CommandSpec& command, const Json& args, const ChannelMaker& make_channel) {
  DecodedChannels channels;
  for (const ArgSpec& arg : command.args) {
    const auto it = args.find(arg.key);
    // An explicit null counts as absent, so an optional argument may be sent as null, while a
    // required one gets the missing-argument error.
    if (it == args.end() || it->is_null()) {
      if (arg.optional) continue;
      return fail(missing_argument_error(command.name, arg.key));
    }
    if (!has_type(*it, arg.type)) return fail(malformed_argument_error(command.name, arg.key));
    // has_type has already proved the id parses, so dereferencing channel_id here never meets an
    // empty optional.
    if (arg.type == ArgType::Channel) channels[arg.key] = make_channel(*channel_id(*it));
  }
  return channels;
}

}  // namespace moxlin::shell::core
