#include "core/uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace moxlin::shell::core {
namespace {

TEST(Uuid, RecognisesEveryStandardFormAndNothingElse) {
  const std::pair<const char*, bool> cases[] = {
      {"2aed8369-efd4-536b-b9b6-8096b0d0ef6f", true},
      {"2AED8369-EFD4-536B-B9B6-8096B0D0EF6F", true},
      {"{2aed8369-efd4-536b-b9b6-8096b0d0ef6f}", true},
      {"urn:uuid:2aed8369-efd4-536b-b9b6-8096b0d0ef6f", true},
      {"2aed8369efd4536bb9b68096b0d0ef6f", true},
      {"", false},
      {"2aed8369-efd4-536b-b9b6-8096b0d0ef6", false},
      {"2aed8369-efd4-536b-b9b6-8096b0d0ef6fa", false},
      {"2aed8369+efd4-536b-b9b6-8096b0d0ef6f", false},
      {"2aed8369-efd4-536b-b9b6-8096b0d0ef6g", false},
      {"{2aed8369efd4536bb9b68096b0d0ef6f}", false},
      {"urn:uuid:2aed8369efd4536bb9b68096b0d0ef6f", false},
      {"{2aed8369-efd4-536b-b9b6-8096b0d0ef6f", false},
      {"../../2aed8369-efd4-536b-b9b6-8096b0d0", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(is_uuid(text), expected) << text;
}

TEST(Uuid, MakesFreshVersionFourUuidsInEitherForm) {
  const std::regex hyphenated("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const std::regex simple("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const auto a = random_uuid();
    const auto b = random_uuid(UuidForm::Simple);
    EXPECT_TRUE(std::regex_match(a, hyphenated)) << a;
    EXPECT_TRUE(std::regex_match(b, simple)) << b;
    EXPECT_TRUE(is_uuid(a) && is_uuid(b));
    seen.insert(a);
    seen.insert(b);
  }
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace moxlin::shell::core
