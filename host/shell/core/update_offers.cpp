#include "core/update_offers.hpp"

#include <system_error>

namespace moxlin::shell::core {

std::uint32_t UpdateOffers::add(Release release) {
  std::lock_guard lock(mutex_);
  const auto rid = next_rid_++;
  offers_[rid] = Offer{.release = std::move(release)};
  if (offers_.size() > kMaxOffers) evict_oldest_idle();
  return rid;
}

void UpdateOffers::evict_oldest_idle() {
  for (auto it = offers_.begin(); it != offers_.end(); ++it) {
    if (it->second.busy) continue;
    if (it->second.installer) {
      std::error_code ignored;
      std::filesystem::remove(*it->second.installer, ignored);
    }
    offers_.erase(it);
    return;
  }
}

Result<Release> UpdateOffers::begin(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  if (it == offers_.end()) return fail(kUnknownUpdate);
  if (it->second.busy) return fail("This update is already being downloaded or installed.");
  it->second.busy = true;
  return it->second.release;
}

std::optional<std::filesystem::path> UpdateOffers::installer(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  return it == offers_.end() ? std::nullopt : it->second.installer;
}

void UpdateOffers::release(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  if (const auto it = offers_.find(rid); it != offers_.end()) it->second.busy = false;
}

bool UpdateOffers::finish(std::uint32_t rid, std::optional<std::filesystem::path> installer) {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  if (it == offers_.end()) return false;
  it->second.busy = false;
  it->second.installer = std::move(installer);
  return true;
}

Result<std::optional<std::filesystem::path>> UpdateOffers::close(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  if (it == offers_.end()) return fail(kUnknownUpdate);
  auto installer = std::move(it->second.installer);
  offers_.erase(it);
  return installer;
}

}  // namespace moxlin::shell::core
