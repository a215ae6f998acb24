#pragma once
// For this folder's tests: the Qt application object the backend's pieces need, made once per
// test process and never destroyed (Qt's own globals may already be gone at exit).
#include <QCoreApplication>
#include <QTest>

namespace moxlin::shell::qt::testing {

inline QCoreApplication& test_application() {
  static int argc = 1;
  static char name[] = "moxlin_shell_qt_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *app;
}

// Serves events until `done` holds or the time is up; the outcome of `done` at the end.
template <class Predicate>
bool serve_until(Predicate done, int timeout_ms = 5000) {
  test_application();
  return QTest::qWaitFor(done, timeout_ms);
}

}  // namespace moxlin::shell::qt::testing
