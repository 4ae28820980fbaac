#ifndef KELVARA_TESTS_SUPPORT_COMPRESSED_H_
#define KELVARA_TESTS_SUPPORT_COMPRESSED_H_

// Compressed bodies made with zlib itself, as a server makes them: gzip
// members, zlib streams and raw deflate data; and a body cut into chunks.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kelvara::testing {

enum class Wrapping { kGzip, kZlib, kRawDeflate };

// `data` compressed in one stream of the wrapping asked for.
inline std::string Compressed(std::string_view data, Wrapping wrapping, int level = 6) {
  const int window = wrapping == Wrapping::kGzip ? 16 + 15 : wrapping == Wrapping::kZlib ? 15 : -15;
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string out;
  char buffer[16384];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = deflate(&stream, Z_FINISH);
    if (result == Z_STREAM_ERROR) std::abort();
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  deflateEnd(&stream);
  return out;
}

// `body` as chunks of at most `size` bytes (at least 1), each size in hex
// with a chunk extension on every other one, then the last chunk and the
// `trailer` lines (each ended by CR LF here).
inline std::string Chunked(std::string_view body, size_t size, std::string_view trailer = "") {
  std::string out;
  size = std::max<size_t>(size, 1);
  for (size_t at = 0, n = 0; at < body.size(); at += size, ++n) {
    const std::string_view chunk = body.substr(at, size);
    char line[32];
    std::snprintf(line, sizeof line, n % 2 == 0 ? "%zx\r\n" : "%zX;part=%zu\r\n", chunk.size(), n);
    out.append(line).append(chunk).append("\r\n");
  }
  return out.append("0\r\n").append(trailer).append("\r\n");
}

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_COMPRESSED_H_
