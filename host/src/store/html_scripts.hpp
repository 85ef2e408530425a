// Build-time reading of HTML documents: the text of their inline script elements, whose
// hashes go into the policy so that only those exact scripts may run.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace nuvo::store {

// Contents of every <script> element without a "src" attribute, byte for byte, in order.
// Comments are skipped; tag and attribute names are matched case-insensitively.
std::vector<std::string_view> inline_scripts(std::string_view html);

}  // namespace nuvo::store
