#pragma once
// UUIDs: recognising the text forms pages send, and making fresh random ones for window labels
// and the sign-in's state token.
#include <string>
#include <string_view>

namespace moxlin::shell::core {

// A UUID in any of its standard text forms: 32 hexadecimal digits, the hyphenated 8-4-4-4-12 form,
// that form in braces, or the URN form "urn:uuid:" + the hyphenated form.
bool is_uuid(std::string_view text);

enum class UuidForm {
  Hyphenated,  // 8-4-4-4-12
  Simple,      // 32 hex digits
};

// A fresh random (version 4) UUID in lower case, drawn from the system's secure random source.
std::string random_uuid(UuidForm form = UuidForm::Hyphenated);

}  // namespace moxlin::shell::core
