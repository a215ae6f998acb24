#include "lib/blocking_call.hpp"

#include <exception>
#include <future>
#include <memory>

namespace moxlin::host {

shell::Status run_blocking_within(shell::Runtime& runtime, std::function<shell::Status()> task,
                                  std::chrono::milliseconds limit) {
  // Shared with the pool thread so that a task outliving the wait still has somewhere to write.
  auto outcome = std::make_shared<std::promise<shell::Status>>();
  auto done = outcome->get_future();
  runtime.spawn_blocking([outcome, task = std::move(task)] {
    try {
      outcome->set_value(task());
    } catch (const std::exception& e) {
      outcome->set_value(shell::fail(e.what()));
    } catch (...) {
      outcome->set_value(shell::fail("The blocking task failed."));
    }
  });
  if (done.wait_for(limit) != std::future_status::ready) return shell::fail("The blocking task timed out.");
  return done.get();
}

}  // namespace moxlin::host
