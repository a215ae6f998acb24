/*
 * Keeps offers in a map keyed by increasing ids, all under one mutex. An offer is marked busy from
 * begin until release or finish, so one offer cannot be downloaded or installed twice at once.
 * close removes an offer even while it is busy, and a later finish then returns false.
 */
#include "core/update_offers.hpp"

namespace moxlin::shell::core {

std::uint32_t UpdateOffers::add(Release release) {
  std::lock_guard lock(mutex_);
  const auto rid = next_rid_++;
  offers_[rid] = Offer{.release = std::move(release)};
  // Ids grow from 1 and the map is sorted by id, so the first idle entry is the oldest; busy
  // offers are never evicted.
  if (offers_.size() > kMaxOffers) evict_oldest_idle();
  return rid;
}

void UpdateOffers::evict_oldest_idle() {
  for (auto it = offers_.begin(); it != offers_.end(); ++it) {
    if (it->second.busy) continue;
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
  // Returns a copy of the release, so the caller keeps using it after unlocking even if close
  // erases the entry.
  return it->second.release;
}

std::shared_ptr<const HeldInstaller> UpdateOffers::installer(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  // The shared_ptr keeps the installer alive for the caller even if close erases the offer
  // meanwhile.
  return it == offers_.end() ? nullptr : it->second.installer;
}

void UpdateOffers::release(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  if (const auto it = offers_.find(rid); it != offers_.end()) it->second.busy = false;
}

bool UpdateOffers::finish(std::uint32_t rid, std::shared_ptr<const HeldInstaller> installer) {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  if (it == offers_.end()) return false;
  it->second.busy = false;
  it->second.installer = std::move(installer);
  return true;
}

Status UpdateOffers::close(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  if (it == offers_.end()) return fail(kUnknownUpdate);
  offers_.erase(it);
  return {};
}

}  // namespace moxlin::shell::core
