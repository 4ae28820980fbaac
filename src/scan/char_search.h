#ifndef KELVARA_SCAN_CHAR_SEARCH_H_
#define KELVARA_SCAN_CHAR_SEARCH_H_

// Searches of a page text for one character or either of two: in 16-bit
// text eight characters at a time with SSE2 (every x86-64 processor has
// it), four at a time in a 64-bit word elsewhere; in a page's bytes sixteen
// at a time, or one by one.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/text.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KELVARA_SCAN_SSE2 1
#endif

namespace kelvara {

// The 0-based index of the first character from `from` on that is `c` or
// `d`, or the text's size.
inline size_t FindEither(TextView text, char16_t c, char16_t d, size_t from) {
  const char16_t* data = text.data();
  const size_t n = text.size();
  size_t i = from;
#ifdef KELVARA_SCAN_SSE2
  const __m128i want_c = _mm_set1_epi16(static_cast<short>(c));
  const __m128i want_d = _mm_set1_epi16(static_cast<short>(d));
  for (; i + 8 <= n; i += 8) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi16(chunk, want_c), _mm_cmpeq_epi16(chunk, want_d));
    const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask)) / 2;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    // The lowest lane flagged by the zero-lane test is always a true one.
    constexpr uint64_t kOnes = 0x0001000100010001ull;
    constexpr uint64_t kHighs = 0x8000800080008000ull;
    const auto zero_lanes = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    for (; i + 4 <= n; i += 4) {
      uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      const uint64_t hits = zero_lanes(word ^ (kOnes * c)) | zero_lanes(word ^ (kOnes * d));
      if (hits != 0) return i + static_cast<size_t>(std::countr_zero(hits)) / 16;
    }
  }
#endif
  for (; i < n; ++i) {
    if (data[i] == c || data[i] == d) return i;
  }
  return n;
}

inline size_t FindEither(std::string_view text, char c, char d, size_t from) {
  const char* data = text.data();
  const size_t n = text.size();
  size_t i = from;
#ifdef KELVARA_SCAN_SSE2
  const __m128i want_c = _mm_set1_epi8(c);
  const __m128i want_d = _mm_set1_epi8(d);
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, want_c), _mm_cmpeq_epi8(chunk, want_d));
    const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  for (; i < n; ++i) {
    if (data[i] == c || data[i] == d) return i;
  }
  return n;
}

// Which of the bytes text[base, base + 64) are each of `chars`, one mask
// of 64 bits per character (bit i for byte base + i); none past the text's
// end.
template <size_t N>
inline std::array<uint64_t, N> Masks64(std::string_view text, const std::array<char, N>& chars,
                                       size_t base) {
  const char* data = text.data() + base;
  const size_t left = text.size() - base;
  std::array<uint64_t, N> masks{};
#ifdef KELVARA_SCAN_SSE2
  if (left >= 64) {
    for (int part = 0; part < 4; ++part) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * part));
      for (size_t k = 0; k < N; ++k) {
        const auto mask = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(chars[k]))));
        masks[k] |= static_cast<uint64_t>(mask) << (16 * part);
      }
    }
    return masks;
  }
#endif
  const size_t count = left < 64 ? left : 64;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < N; ++k) {
      if (data[i] == chars[k]) masks[k] |= uint64_t{1} << i;
    }
  }
  return masks;
}

// The 0-based index of the first `first` from `from` on that `second`
// follows, or the text's size: the start of a search for a rarer pair than
// any one byte is.
inline size_t FindPair(std::string_view text, char first, char second, size_t from) {
  const char* data = text.data();
  const size_t n = text.size();
  size_t i = from;
#ifdef KELVARA_SCAN_SSE2
  const __m128i want_first = _mm_set1_epi8(first);
  const __m128i want_second = _mm_set1_epi8(second);
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
    const __m128i hits =
        _mm_and_si128(_mm_cmpeq_epi8(here, want_first), _mm_cmpeq_epi8(next, want_second));
    const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(hits));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  for (; i + 1 < n; ++i) {
    if (data[i] == first && data[i + 1] == second) return i;
  }
  return n;
}

inline size_t FindChar(TextView text, char16_t c, size_t from) {
  return FindEither(text, c, c, from);
}

inline size_t FindChar(std::string_view text, char c, size_t from) {
  const size_t n = text.size();
  if (from >= n) return n;
  const void* at = std::memchr(text.data() + from, c, n - from);
  return at == nullptr ? n : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

// How many characters right before `a` and right before `b` agree, read
// leftwards from there, up to `most` (which neither may exceed).
inline size_t CommonBefore(TextView text, size_t a, size_t b, size_t most) {
  const char16_t* data = text.data();
  size_t k = 0;
#ifdef KELVARA_SCAN_SSE2
  for (; k + 8 <= most; k += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + a - k - 8));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + b - k - 8));
    const auto differ = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) << 16;
    // The highest lane is the character nearest to `a`.
    if (differ != 0) return k + static_cast<size_t>(std::countl_zero(differ)) / 2;
  }
#endif
  while (k < most && data[a - k - 1] == data[b - k - 1]) ++k;
  return k;
}

inline size_t CommonBefore(std::string_view text, size_t a, size_t b, size_t most) {
  const char* data = text.data();
  size_t k = 0;
#ifdef KELVARA_SCAN_SSE2
  for (; k + 16 <= most; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + a - k - 16));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + b - k - 16));
    const auto differ = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) << 16;
    if (differ != 0) return k + static_cast<size_t>(std::countl_zero(differ));
  }
#endif
  while (k < most && data[a - k - 1] == data[b - k - 1]) ++k;
  return k;
}

}  // namespace kelvara

#endif  // KELVARA_SCAN_CHAR_SEARCH_H_
