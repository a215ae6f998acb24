#pragma once
// Sync commands that must report whether the operating system did something (open a link, open a
// settings panel) run that work on the blocking pool and wait for it, bounded, so a hung desktop
// handler cannot freeze the event loop.
#include <chrono>
#include <functional>

#include "moxlin/shell/result.hpp"
#include "moxlin/shell/runtime.hpp"

namespace moxlin::host {

// A little over ten seconds: a desktop opener may itself take up to ten seconds to decide that a
// handler which is still running has opened the address, and that verdict should be the one heard.
inline constexpr std::chrono::milliseconds kOpenerWaitLimit{12'000};

// Runs `task` on the blocking pool and waits at most `limit` for its outcome. A task still running
// at the limit finishes on its own and its outcome is dropped: the caller sees a failure.
shell::Status run_blocking_within(shell::Runtime& runtime, std::function<shell::Status()> task,
                                  std::chrono::milliseconds limit = kOpenerWaitLimit);

}  // namespace moxlin::host
