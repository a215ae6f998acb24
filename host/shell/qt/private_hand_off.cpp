/*
 * Writes the forwarding page to a new file that only this user can read, and launches the default
 * browser through GIO. ForwardingPage::write names the file with a fresh token, creates it
 * exclusively and fills it with forwarding_page's HTML; the returned owner unlinks the file when
 * dropped, and its uri() is what open_with_default_browser hands over.
 */
#include "private_hand_off.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gio/gio.h>

#include <QUrl>

#include <cerrno>
#include <cstring>

#include "bridge_script.hpp"
#include "core/html_text.hpp"

namespace moxlin::shell::qt {
namespace {

// Loops because write may take only part of the text; an interrupted call is retried rather than
// failing.
Status write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return fail(std::strerror(errno));
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::string forwarding_page(std::string_view address) {
  // Escaped once and used in both the refresh target and the link, so a quote or angle bracket in
  // the address cannot end the attribute.
  const std::string escaped = core::html_escaped(address);
  return "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"referrer\" content=\"no-referrer\">"
         "<meta http-equiv=\"refresh\" content=\"0;url=" + escaped + "\"><title>Moxlin sign-in</title></head>"
         "<body><p><a href=\"" + escaped + "\">Continue to sign in to Moxlin</a></p></body></html>\n";
}

Result<std::unique_ptr<ForwardingPage>> ForwardingPage::write(const std::filesystem::path& folder,
                                                              std::string_view address) {
  const auto path = folder / ("sign-in-" + new_ipc_token() + ".html");
  // O_EXCL with O_NOFOLLOW refuses an existing file or link at that name instead of writing
  // through it, and mode 0600 keeps it to this user.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("The sign-in page for the browser could not be written: " + std::string(std::strerror(errno)) + ".");
  // Owned before anything is written, so on any failure below its destructor removes the partly
  // written file.
  std::unique_ptr<ForwardingPage> page(new ForwardingPage(path));
  auto written = write_all(fd, forwarding_page(address));
  // A close error is recorded only when the writes succeeded, so the first failure is the one
  // reported.
  if (::close(fd) != 0 && written) written = fail(std::strerror(errno));
  if (!written) return fail("The sign-in page for the browser could not be written: " + written.error() + ".");
  return page;
}

ForwardingPage::~ForwardingPage() { ::unlink(path_.c_str()); }

std::string ForwardingPage::uri() const {
  return QUrl::fromLocalFile(QString::fromStdString(path_.string())).toString(QUrl::FullyEncoded).toStdString();
}

Status open_with_default_browser(const std::string& uri) {
  GAppInfo* browser = g_app_info_get_default_for_uri_scheme("https");
  if (!browser) return fail("There is no default web browser.");
  // The list holds the string without owning it; g_list_free below releases only the list nodes.
  GList* uris = g_list_append(nullptr, const_cast<char*>(uri.c_str()));
  GError* error = nullptr;
  const bool launched = g_app_info_launch_uris(browser, uris, nullptr, &error);
  std::string reason = error ? error->message : "";
  g_clear_error(&error);
  g_list_free(uris);
  const std::string name = g_app_info_get_name(browser) ? g_app_info_get_name(browser) : "the default web browser";
  g_object_unref(browser);
  if (!launched) return fail(name + " could not be started: " + reason);
  return {};
}

}  // namespace moxlin::shell::qt
