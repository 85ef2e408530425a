#pragma once
#include <string_view>

namespace nuvo::store {

// Media type for a store key, from its extension (case-insensitive); unknown types are
// served as bytes so the web view never sniffs them into something executable.
std::string_view media_type_for(std::string_view key);

}  // namespace nuvo::store
