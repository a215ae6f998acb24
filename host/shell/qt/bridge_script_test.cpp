/*
 * Checks that the bridge filler replaces every placeholder, repeats included, in one pass that
 * never re-expands a substituted value, escapes text for its surrounding quotes, and puts the
 * asset-origin header before the fetch shim, and that tokens come out as 32 fresh lower-case hex
 * digits.
 */
#include "bridge_script.hpp"

#include <gtest/gtest.h>

#include <set>

namespace moxlin::shell::qt {
namespace {

// Shared by most tests; a test that needs another label copies it first.
const BridgeValues kValues{.port = 41234, .token = "00ff", .window_label = "main", .asset_origin = "app://localhost"};

TEST(BridgeScript, FillsEveryPlaceholderWhereverItAppears) {
  const std::string script =
      "var p = __MOXLIN_IPC_PORT__; var t = \"__MOXLIN_IPC_TOKEN__\"; var l = \"__MOXLIN_WINDOW_LABEL__\";"
      " var o = \"__MOXLIN_ASSET_ORIGIN__\"; var again = \"__MOXLIN_WINDOW_LABEL__\";";
  EXPECT_EQ(fill_bridge_placeholders(script, kValues),
            "var p = 41234; var t = \"00ff\"; var l = \"main\"; var o = \"app://localhost\"; var again = \"main\";");
}

TEST(BridgeScript, TextValuesAreEscapedForTheirQuotes) {
  BridgeValues values = kValues;
  // A quote, a backslash and a newline must each come out as their JSON escape, so the value
  // cannot end the quoted string early.
  values.window_label = "call-\"x\"\\y\n";
  EXPECT_EQ(fill_bridge_placeholders("\"__MOXLIN_WINDOW_LABEL__\"", values), R"("call-\"x\"\\y\n")");
}

TEST(BridgeScript, AValueThatLooksLikeAPlaceholderIsNotExpandedAgain) {
  BridgeValues values = kValues;
  // The label's text matches the token placeholder, yet must be left as given.
  values.window_label = "__MOXLIN_IPC_TOKEN__";
  EXPECT_EQ(fill_bridge_placeholders("__MOXLIN_WINDOW_LABEL__|__MOXLIN_IPC_TOKEN__", values),
            "__MOXLIN_IPC_TOKEN__|00ff");
}

TEST(BridgeScript, IsForPagesOfTheAssetOriginOnlyAndPutsTheFetchShimFirst) {
  EXPECT_EQ(bridge_script("shim(__MOXLIN_ASSET_ORIGIN__);", "start(__MOXLIN_IPC_PORT__);", kValues),
            "// ==UserScript==\n// @include app://localhost/*\n// ==/UserScript==\nshim(app://localhost);\nstart(41234);");
}

TEST(BridgeScript, TokensAre128BitLowerCaseHexAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string token = new_ipc_token();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  // 64 distinct tokens: repeats among 128-bit random draws would point at a broken source.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace moxlin::shell::qt
