// Our URL parser against the WHATWG URL reference implementation (whatwg-url, run by node), over
// addresses where parsers are known to part ways. Every case either reads the same as the
// reference, or says how we read it instead and why; a listed difference that stops being one
// fails too, so the list stays true.
#include "core/url.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace moxlin::shell::core {
namespace {

struct Reading {
  std::optional<std::string> href;  // absent: not an absolute URL
  std::string origin;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
  return r.href ? out << *r.href << " (origin " << r.origin << ")" : out << "failure";
}

Reading failure() { return {}; }
Reading reads(std::string href, std::string origin) { return {std::move(href), std::move(origin)}; }

struct ReferenceCase {
  std::string input;
  std::optional<Reading> ours = std::nullopt;  // set only where we deliberately differ
  const char* why = "";
};

const std::vector<ReferenceCase>& cases() {
  static const std::vector<ReferenceCase> table{
      // Case, defaults, credentials, and the blanks of pasted text.
      {"HTTPS://Example.COM:443"},
      {"HTTP://EXAMPLE.COM:0443/"},
      {"ws://example.com:80/"},
      {"http://example.com:/"},
      {"  https://exa\nmple.com/\t "},
      {"https://user:pa:ss@example.com/"},
      {"https://a@b@example.com/"},
      {"http://@example.com/"},
      {"http://user@/"},
      {"moxlin://@/x"},
      {"http://example.com:65536/"},
      {"http://example.com:8x/"},
      // IPv4, written in full, in shorthand, and not quite.
      {"http://0x7f.1/"},
      {"http://127.1:5180/"},
      {"http://0177.0.0.1/"},
      {"http://2130706433/"},
      {"http://4294967295/"},
      {"http://%30x7f.1/"},
      {"http://1.2.3.4./"},
      {"http://1.2.3.4.5/"},
      {"http://256.0.0.1/"},
      {"http://1.2.3.09/"},
      {"http://0x100000000/"},
      {"http://example.0x/"},
      {"http://example.1/"},
      {"http://1.2.3.4x/"},
      // IPv6 and its compression.
      {"http://[0:0::1]/"},
      {"http://[0:0:0:0:0:0:0:1]:8080/x"},
      {"http://[FFFF::1]/"},
      {"http://[1:0:0:2:0:0:0:3]/"},
      {"http://[1:0:0:0:2:0:0:3]/"},
      {"http://[::ffff:192.168.0.1]/"},
      {"http://[1::2::3]/"},
      {"http://[::1.2.3]/"},
      {"http://[::01.2.3.4]/"},
      {"http://[1:2:3:4:5:6:7:8:9]/"},
      {"http://[1:2:3:4:5:6:7]/"},
      {"http://[::1/"},
      {"moxlin://[::0:1]/"},
      // Names outside ASCII.
      {"http://xn--bcher-kva.de/"},
      {"http://B\xC3\xBC" "cher.de/", reads("http://b\xC3\xBC" "cher.de/", "http://b\xC3\xBC" "cher.de"),
       "names outside ASCII are kept as written, not mapped to their xn-- form: only ASCII names from "
       "the build settings are ever compared, and the desktop's handler maps the name itself"},
      {"http://\xEF\xBC\xA5\xEF\xBC\xB8.com/", reads("http://\xEF\xBC\xA5\xEF\xBC\xB8.com/", "http://\xEF\xBC\xA5\xEF\xBC\xB8.com"),
       "full-width letters are not folded to ASCII, so such a name never equals one of ours: the "
       "app's own host written this way is treated as someone else's site (opened outside)"},
      {"http://xn--/", reads("http://xn--/", "http://xn--"),
       "no Punycode check: an ASCII name that is not valid Punycode is kept; it equals none of ours"},
      {"moxlin://B\xC3\xBC" "cher/x"},
      {"moxlin://%zz/"},
      // Paths, queries and fragments.
      {"https://example.com/a b?c d#e f"},
      {"https://example.com/?q='x'"},
      {"moxlin://x/?q='x'"},
      {"https://example.com/a/./b/../c/%2e%2E/d"},
      {"http:\\\\example.com\\x\\..\\y"},
      {"https://example.com/%zz?%zz#%zz"},
      {"moxlin://open/a/../b"},
      {"moxlin:/a/../../b"},
      {"moxlin://open"},
      {"moxlin:open?x#y"},
      {"mailto:Someone@Example.com?subject=Hi&attach=/etc/passwd"},
      {"javascript:alert(1)"},
      // Files.
      {"file://localhost/etc/hosts"},
      {"file://LOCALHOST/etc/hosts"},
      {"file:///etc/hosts"},
      {"file:etc/hosts"},
      {"file:\\\\server\\share\\x"},
      {"file://server/share"},
      {"file://C:/x", reads("file://c/x", "null"),
       "a Windows drive letter after file:// is read as a host, not as the start of the path: the "
       "host opens no file addresses, and on Windows the system's handler reads them itself"},
      // Origins.
      {"blob:https://app.moxlin.test/0f1e"},
      {"blob:http://APP.localhost:80/0f1e"},
      {"blob:moxlin://x/0f1e"},
      // Not absolute URLs at all.
      {""},
      {"example.com/path"},
      {"/signin"},
      {"1http://x"},
      {"https://"},
      {"https://exa mple.com/"},
      {"https://a<b.com/"},
      {"http://a%2Fb/"},
      {"http://ex%00ample/"},
  };
  return table;
}

Reading our_reading(const std::string& input) {
  const auto url = parse_url(input);
  return url ? reads(url->text(), url->origin()) : failure();
}

// Runs the reference over every input at once; a sentence when it cannot be run.
Result<std::vector<Reading>> reference_readings() {
  nlohmann::json inputs = nlohmann::json::array();
  for (const auto& c : cases()) inputs.push_back(c.input);
  const auto file = std::filesystem::temp_directory_path() / ("moxlin-url-inputs-" + std::to_string(::getpid()) + ".json");
  std::ofstream(file) << inputs.dump();
  const std::string command = "node '" MOXLIN_URL_REFERENCE_SCRIPT "' '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return fail("node could not be started.");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  std::filesystem::remove(file);
  if (status != 0) return fail("The WHATWG URL reference did not run (node and web/node_modules are needed).");
  const auto answers = nlohmann::json::parse(output, nullptr, false);
  if (!answers.is_array() || answers.size() != cases().size()) return fail("The reference answered: " + output);
  std::vector<Reading> readings;
  for (const auto& a : answers) {
    readings.push_back(a.contains("failure") ? failure() : reads(a["href"], a["origin"]));
  }
  return readings;
}

TEST(UrlReference, ReadsAddressesAsTheWhatwgReferenceDoesOrSaysWhyNot) {
  const auto reference = reference_readings();
  ASSERT_TRUE(reference) << reference.error();
  for (std::size_t i = 0; i < cases().size(); ++i) {
    const auto& c = cases()[i];
    const Reading ours = our_reading(c.input);
    if (!c.ours) {
      EXPECT_EQ(ours, (*reference)[i]) << "input: " << c.input;
      continue;
    }
    EXPECT_EQ(ours, *c.ours) << "input: " << c.input;
    EXPECT_NE(ours, (*reference)[i]) << "listed as a difference but read alike now: " << c.input << " (" << c.why << ")";
  }
}

}  // namespace
}  // namespace moxlin::shell::core
