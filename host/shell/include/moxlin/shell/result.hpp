#pragma once
// Results, not exceptions, across every module boundary: a value or one plain English sentence.
#include <expected>
#include <string>

namespace moxlin::shell {

template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string sentence) { return std::unexpected(std::move(sentence)); }

}  // namespace moxlin::shell
