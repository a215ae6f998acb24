#pragma once
// Deep links: arguments that parse as absolute URLs of a configured scheme.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "moxlin/shell/app.hpp"

namespace moxlin::shell::core {

class DeepLinkRegistry : public DeepLinks {
 public:
  // `notify` sends the URL-opened event ("deep-link://new-url", payload: list of URLs).
  DeepLinkRegistry(std::vector<std::string> schemes, std::function<void(const std::vector<std::string>&)> notify);
  std::optional<std::vector<std::string>> current() const override;
  std::vector<std::string> deliver(const std::vector<std::string>& args, bool notify) override;
  void set_schemes(std::vector<std::string> schemes);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> schemes_;
  std::function<void(const std::vector<std::string>&)> notify_;
  std::optional<std::vector<std::string>> current_;
};

}  // namespace moxlin::shell::core
