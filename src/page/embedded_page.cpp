#include "page/embedded_page.h"

#include <cstdint>
#include <memory>

#include <brotli/decode.h>

namespace sorvanelle::page {
namespace {

using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// The decoded size is not stored beside the bytes, so the output grows as the
// stream needs.
Result<std::string, std::string> brotli_decode(std::string_view compressed) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                  &BrotliDecoderDestroyInstance);
  if (!decoder) return fail(std::string("cannot create the Brotli decoder"));
  std::string out;
  std::size_t available_in = compressed.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  char buffer[16384];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    auto next_out = reinterpret_cast<std::uint8_t*>(buffer);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(buffer, sizeof buffer - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return fail(std::string("bytes after the end of the Brotli stream"));
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return fail(std::string("the Brotli stream ends early"));
      case BROTLI_DECODER_RESULT_ERROR:
        return fail(
            std::string(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get()))));
    }
    return fail(std::string("unknown Brotli decoder result"));
  }
}

}  // namespace

Result<std::string, std::string> decode_embedded_file(std::string_view path) {
  for (const EmbeddedPageBytes& file : embedded_page_bytes()) {
    if (file.path == path) return brotli_decode(file.brotli);
  }
  return fail("no embedded page file " + std::string(path));
}

}  // namespace sorvanelle::page
