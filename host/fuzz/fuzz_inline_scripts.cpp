// The build-time HTML reader never reads outside the document, whatever the markup.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/html_scripts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  for (auto script : nuvo::store::inline_scripts(html))
    if (script.data() < html.data() || script.data() + script.size() > html.data() + html.size()) std::abort();
  return 0;
}
