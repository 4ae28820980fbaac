#include "base/line_ends.h"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KELVARA_BASE_SSE2 1
#endif

namespace kelvara {
namespace {

#ifdef KELVARA_BASE_SSE2
// The sixteen bytes at `at`, and a mask with a bit set for each of them
// that is a line end.
struct Block {
  __m128i bytes;
  unsigned ends;
};

inline Block LoadBlock(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))),
                                    _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
  return Block{bytes, static_cast<unsigned>(_mm_movemask_epi8(ends))};
}
#endif

// The length of the run at the start of `in` that holds no line end,
// sixteen bytes at a time with SSE2 (every x86-64 processor has it); it may
// stop short of the first line end by up to fifteen bytes, never past it.
size_t PlainRunInBlocks(const char* in, size_t size) {
  size_t i = 0;
#ifdef KELVARA_BASE_SSE2
  for (; i + 16 <= size; i += 16) {
    if (LoadBlock(in + i).ends != 0) return i;
  }
#endif
  (void)in;
  (void)size;
  return i;
}

}  // namespace

size_t FindLineEnd(std::string_view bytes) {
  size_t i = PlainRunInBlocks(bytes.data(), bytes.size());
  while (i < bytes.size() && !IsLineEndByte(bytes[i])) ++i;
  return i;
}

size_t CopyWithoutLineEnds(std::string_view bytes, char* out) {
  const char* in = bytes.data();
  const size_t size = bytes.size();
  size_t kept = 0;
  size_t i = 0;
  // Where the bytes from `i` on are read at the end.
  std::string_view tail;
#ifdef KELVARA_BASE_SSE2
  // Sixteen bytes at a time: a block without a line end is stored whole; in
  // a block with line ends, each run between them is stored as a block too,
  // the next run's store overwriting what the last one wrote past its run.
  //
  // The stores may fall on bytes not read yet when `out` lies in the input:
  // once a byte has been dropped, a run's store reaches at most fourteen
  // bytes past the block it came from (and before one has, it writes each
  // byte over itself). So each block and the next are held before anything
  // is stored: the runs are read from that copy, the next block is carried
  // over to the next turn, and the block after it is still untouched.
  alignas(16) char held[32];  // the tail's bytes, when blocks went before them
  if (size >= 32) {
    Block block = LoadBlock(in);
    for (; i + 32 <= size; i += 16) {
      const Block next = LoadBlock(in + i + 16);
      unsigned mask = block.ends;
      if (mask == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), block.bytes);
        kept += 16;
        block = next;
        continue;
      }
      _mm_store_si128(reinterpret_cast<__m128i*>(held), block.bytes);
      _mm_store_si128(reinterpret_cast<__m128i*>(held + 16), next.bytes);
      size_t from = 0;
      for (;; mask &= mask - 1) {
        const size_t to = mask == 0 ? 16 : static_cast<size_t>(__builtin_ctz(mask));
        const __m128i run = _mm_loadu_si128(reinterpret_cast<const __m128i*>(held + from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + kept), run);
        kept += to - from;
        if (mask == 0) break;
        from = to + 1;
      }
      block = next;
    }
    // The last block held may have been written over in the input; the
    // bytes after it have not.
    _mm_store_si128(reinterpret_cast<__m128i*>(held), block.bytes);
    std::memcpy(held + 16, in + i + 16, size - i - 16);
    tail = std::string_view(held, size - i);
  }
#endif
  if (i == 0) tail = bytes;
  for (const char c : tail) {
    out[kept] = c;
    kept += IsLineEndByte(c) ? 0 : 1;
  }
  return kept;
}

}  // namespace kelvara
