/*
 * The first start takes a lock file without waiting and then listens on a local socket at the
 * matching path; a later start finds the lock held, connects to that socket and writes its encoded
 * start. The listener collects each incoming message until decode_forwarded_start reports it
 * complete, then hangs up, and that hang-up is what forward_start waits for in the later process.
 */
#include "single_instance.hpp"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include "private_folder.hpp"

namespace moxlin::shell::qt {
namespace {

// At most 40 tries, each waiting 25 ms to connect with a 25 ms pause before all but the first: 40
// × 25 + 39 × 25 = 1975 ms, about 2 s in all.
constexpr int kConnectAttempts = 40;
constexpr int kConnectPauseMs = 25;
// The same 10 s bounds the sender's whole delivery and how long the listener keeps a socket with
// an unfinished message.
constexpr int kSendLimitMs = 10000;

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

Result<InstancePaths> instance_paths(const std::string& identifier, const std::optional<std::filesystem::path>& runtime_dir,
                                     const std::filesystem::path& temp_dir) {
  // Names in the shared runtime directory carry the identifier so that programs with different
  // identifiers do not collide.
  if (runtime_dir) return InstancePaths{*runtime_dir / (identifier + ".lock"), *runtime_dir / (identifier + ".socket")};
  auto folder = private_folder(identifier, std::nullopt, temp_dir);
  if (!folder) return std::unexpected(folder.error());
  return InstancePaths{*folder / "instance.lock", *folder / "instance.socket"};
}

InstanceLock::InstanceLock(const InstancePaths& paths) : file_(qpath(paths.lock)) {
  // Only a lock whose process is gone is stale; age says nothing while the first instance runs.
  file_.setStaleLockTime(0);
}

Result<std::unique_ptr<InstanceLock>> InstanceLock::take(const InstancePaths& paths) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<InstanceLock> lock(new InstanceLock(paths));
  QDir().mkpath(qpath(paths.lock.parent_path()));
  // A timeout of 0 tries once. LockFailedError means another process holds the lock and yields an
  // empty pointer, not an error; any other failure, such as a folder that cannot be written, is an
  // error.
  if (lock->file_.tryLock(0)) return lock;
  if (lock->file_.error() == QLockFile::LockFailedError) return nullptr;
  return fail("The single-instance lock " + paths.lock.string() + " could not be taken.");
}

InstanceGuard::InstanceGuard(const InstancePaths& paths, std::unique_ptr<InstanceLock> lock,
                             std::function<void(ForwardedStart)> on_start)
    : paths_(paths), on_start_(std::move(on_start)), lock_(std::move(lock)) {}

Result<InstanceGuard::Acquired> InstanceGuard::acquire(const InstancePaths& paths,
                                                       std::function<void(ForwardedStart)> on_start) {
  auto lock = InstanceLock::take(paths);
  if (!lock) return std::unexpected(lock.error());
  // An empty lock means another instance runs: AlreadyRunning comes back with no guard.
  if (!*lock) return Acquired{Outcome::AlreadyRunning, nullptr};
  auto guard = listen(paths, std::move(*lock), std::move(on_start));
  if (!guard) return std::unexpected(guard.error());
  return Acquired{Outcome::First, std::move(*guard)};
}

Result<std::unique_ptr<InstanceGuard>> InstanceGuard::listen(const InstancePaths& paths, std::unique_ptr<InstanceLock> lock,
                                                             std::function<void(ForwardedStart)> on_start) {
  std::unique_ptr<InstanceGuard> guard(new InstanceGuard(paths, std::move(lock), std::move(on_start)));
  if (auto listening = guard->start_listening(); !listening) return std::unexpected(listening.error());
  return guard;
}

Status InstanceGuard::start_listening() {
  // Holding the lock means any socket file left here belongs to an instance that is gone.
  QLocalServer::removeServer(qpath(paths_.socket));
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(qpath(paths_.socket))) {
    return fail("The single-instance socket " + paths_.socket.string() + " could not be opened: " +
                server_.errorString().toStdString());
  }
  // One newConnection signal may stand for several queued connections, so the loop takes every
  // pending one.
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) read_from(socket);
  });
  return {};
}

void InstanceGuard::read_from(QLocalSocket* socket) {
  // A shared pointer keeps the buffer alive after this call and shares it across every readyRead,
  // each of which may bring only part of the message.
  auto received = std::make_shared<QByteArray>();
  // The socket deletes itself once disconnected; the timer and the readyRead handler use it as
  // their context object, so they go away with it.
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  // A peer that never finishes its message does not keep a socket forever.
  QTimer::singleShot(kSendLimitMs, socket, [socket] { socket->abort(); });
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received] {
    received->append(socket->readAll());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(received->constData());
    // The whole buffer so far is decoded on every read, so a message split across reads is retried
    // from its start.
    auto outcome = decode_forwarded_start(std::span(bytes, static_cast<std::size_t>(received->size())));
    if (outcome.state == DecodeState::NeedMore) return;
    // Any state other than NeedMore ends the connection, but only a Complete message reaches
    // on_start_, so a malformed one is dropped.
    socket->disconnectFromServer();
    if (outcome.state == DecodeState::Complete) on_start_(std::move(*outcome.start));
  });
}

bool forward_start(const InstancePaths& paths, const ForwardedStart& start) {
  QLocalSocket socket;
  bool connected = false;
  for (int attempt = 0; attempt < kConnectAttempts && !connected; ++attempt) {
    if (attempt > 0) QThread::msleep(kConnectPauseMs);
    socket.connectToServer(qpath(paths.socket));
    connected = socket.waitForConnected(kConnectPauseMs);
    if (!connected) socket.abort();
  }
  if (!connected) return false;

  const auto message = encode_forwarded_start(start);
  socket.write(reinterpret_cast<const char*>(message.data()), static_cast<qint64>(message.size()));
  // One deadline covers both writing and waiting for the hang-up.
  const QDeadlineTimer deadline(kSendLimitMs);
  while (socket.bytesToWrite() > 0) {
    if (deadline.hasExpired() || !socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
  }
  // The running instance hangs up once it has the whole message.
  return socket.state() == QLocalSocket::UnconnectedState ||
         socket.waitForDisconnected(static_cast<int>(deadline.remainingTime()));
}

}  // namespace moxlin::shell::qt
