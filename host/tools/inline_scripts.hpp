#pragma once
// Finds the inline scripts of an HTML document, whose hashes the content security policy lists.
#include <string>
#include <string_view>
#include <vector>

namespace moxlin::asset_gen {

// The text of every <script> element without a src attribute, in document order: the exact
// characters between its start tag and "</script", with line breaks normalised to "\n" as the
// browser's parser does before it hashes the script. Scripts inside comments are not scripts.
std::vector<std::string> inline_script_texts(std::string_view html);

}  // namespace moxlin::asset_gen
