#pragma once
// One running instance per user: the first process holds a lock file and listens on a local
// socket beside it; a later start hands its working directory and arguments over and ends.
#include <QLocalServer>
#include <QLockFile>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "instance_message.hpp"
#include "moxlin/shell/result.hpp"

namespace moxlin::shell::qt {

struct InstancePaths {
  std::filesystem::path lock;
  std::filesystem::path socket;
};

// In the user's runtime directory when there is one; otherwise in a folder of the user's own in the
// temp directory (private_folder.hpp), where no other user can take the names first or reach
// the socket. An error when that folder is not the user's.
Result<InstancePaths> instance_paths(const std::string& identifier, const std::optional<std::filesystem::path>& runtime_dir,
                                     const std::filesystem::path& temp_dir);

// The lock alone. It needs no application object, so a start can learn whether it is the first
// before paying for the windowing system.
class InstanceLock {
 public:
  // Empty when another process holds the lock.
  static Result<std::unique_ptr<InstanceLock>> take(const InstancePaths& paths);

 private:
  explicit InstanceLock(const InstancePaths& paths);
  QLockFile file_;
};

class InstanceGuard {
 public:
  enum class Outcome { First, AlreadyRunning };
  struct Acquired {
    Outcome outcome;
    std::unique_ptr<InstanceGuard> guard;  // set for First
  };

  // Takes the lock and, when it was free, starts listening for later starts. `on_start` runs on the
  // GUI thread for each start handed over.
  static Result<Acquired> acquire(const InstancePaths& paths, std::function<void(ForwardedStart)> on_start);
  // Listens for later starts while holding `lock`, taken earlier. Needs the application object.
  static Result<std::unique_ptr<InstanceGuard>> listen(const InstancePaths& paths, std::unique_ptr<InstanceLock> lock,
                                                       std::function<void(ForwardedStart)> on_start);

 private:
  InstanceGuard(const InstancePaths& paths, std::unique_ptr<InstanceLock> lock, std::function<void(ForwardedStart)> on_start);
  Status start_listening();
  void read_from(class QLocalSocket* socket);

  InstancePaths paths_;
  std::function<void(ForwardedStart)> on_start_;
  std::unique_ptr<InstanceLock> lock_;
  QLocalServer server_;
};

// Hands `start` to the running instance: up to 40 tries 25 ms apart to reach it, then at most
// 10 s to deliver. False when it could not be reached or did not take the message in time.
bool forward_start(const InstancePaths& paths, const ForwardedStart& start);

}  // namespace moxlin::shell::qt
