/*
 * Hosts one web view in a window with no margins, and lets hooks veto closing and hear focus
 * changes. It remembers whether the window may be resized and its minimum size, so switching
 * resizability back on restores that minimum.
 */
#include "window_widget.hpp"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace moxlin::shell::qt {

WindowWidget::WindowWidget(Hooks hooks) : hooks_(std::move(hooks)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void WindowWidget::hold(QWebEngineView* view) { layout()->addWidget(view); }

// Changing a window flag on a shown Qt window hides it, so it is moved back to its old position
// and shown again.
void WindowWidget::set_flag(Qt::WindowType flag, bool on) {
  if (windowFlags().testFlag(flag) == on) return;
  const bool was_visible = isVisible();
  const QPoint position = pos();
  setWindowFlag(flag, on);
  if (was_visible) {
    move(position);
    show();
  }
}

void WindowWidget::set_resizable(bool resizable) {
  resizable_ = resizable;
  if (resizable) {
    setMinimumSize(min_inner_size_);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    // Pins the current size; the stored minimum is applied again only once the window is made
    // resizable.
    setFixedSize(size());
  }
}

void WindowWidget::set_inner_size(QSize size) {
  if (resizable_) {
    resize(size);
  } else {
    setFixedSize(size);
  }
}

void WindowWidget::set_min_inner_size(QSize size) {
  min_inner_size_ = size;
  if (resizable_) setMinimumSize(size);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // Without an allow_close hook every close is accepted.
  if (hooks_.allow_close && !hooks_.allow_close()) {
    event->ignore();
    return;
  }
  event->accept();
}

bool WindowWidget::event(QEvent* event) {
  if (hooks_.focus_changed) {
    if (event->type() == QEvent::WindowActivate) hooks_.focus_changed(true);
    if (event->type() == QEvent::WindowDeactivate) hooks_.focus_changed(false);
  }
  // The event still goes to QWidget, so activation keeps its normal handling after the hook runs.
  return QWidget::event(event);
}

}  // namespace moxlin::shell::qt
