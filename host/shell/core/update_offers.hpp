#pragma once
// The updates the updater has offered to pages, each under a resource id the page passes back,
// with the installer once it is downloaded and verified. Safe from any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "core/installer_launch.hpp"
#include "core/release_description.hpp"
#include "moxlin/shell/result.hpp"

namespace moxlin::shell::core {

class UpdateOffers {
 public:
  // Pages may check again and again; only the most recent offers are kept.
  static constexpr std::size_t kMaxOffers = 8;

  std::uint32_t add(Release release);

  // Reserves the offer for one download or install at a time; `release` or `finish` ends the
  // reservation.
  Result<Release> begin(std::uint32_t rid);
  // Ends the reservation and keeps whatever installer the offer had.
  void release(std::uint32_t rid);
  // The verified installer of a reserved offer, when it has one.
  std::shared_ptr<const HeldInstaller> installer(std::uint32_t rid) const;
  // Ends the reservation, recording the verified installer (or none). False when the offer was
  // closed meanwhile.
  bool finish(std::uint32_t rid, std::shared_ptr<const HeldInstaller> installer);

  // Forgets the offer and its installer. An error when there is no such offer.
  Status close(std::uint32_t rid);

 private:
  struct Offer {
    Release release;
    std::shared_ptr<const HeldInstaller> installer;
    bool busy = false;
  };
  void evict_oldest_idle();

  mutable std::mutex mutex_;
  std::map<std::uint32_t, Offer> offers_;
  std::uint32_t next_rid_ = 1;
};

// The sentence for a resource id the updater does not know (never offered, or closed).
inline constexpr const char* kUnknownUpdate = "This update is no longer available. Check for updates again.";

}  // namespace moxlin::shell::core
