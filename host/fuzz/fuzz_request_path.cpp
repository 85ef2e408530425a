// Any request path resolves inside the embedded table (or fails cleanly), never elsewhere.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/context.hpp"
#include "store/store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto ctx = nuvo::build_context(nuvo::store::embedded_store());
  std::string_view path(reinterpret_cast<const char*>(data), size);
  auto asset = nuvo::store::resolve_asset(ctx->assets, path);
  if (asset && !nuvo::store::find(nuvo::store::embedded_store(), asset->key)) std::abort();
  return 0;
}
