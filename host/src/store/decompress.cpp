/*
 * Decodes an entry's brotli blob into a buffer sized to raw_size, giving nullopt on a decode error
 * or on output of any other length.
 */
#include <brotli/decode.h>

#include "store/store.hpp"

namespace nuvo::store {

std::optional<std::string> decompress(const Entry& entry) {
  std::string out(entry.raw_size, '\0');
  std::size_t size = out.size();
  auto result =
      BrotliDecoderDecompress(entry.blob_size, entry.blob, &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.raw_size) return std::nullopt;
  return out;
}

}  // namespace nuvo::store
