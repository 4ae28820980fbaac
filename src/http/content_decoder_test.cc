#include "http/content_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/compressed.h"
#include "support/fed_in_pieces.h"

namespace kelvara {
namespace {

using namespace std::string_literals;
using testing::Compressed;
using testing::Wrapping;

// What a decoder made of its input.
struct Decoded {
  std::string bytes;
  bool cut = false;
  bool cut_short = false;
  bool corrupt = false;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

void PrintTo(const Decoded& d, std::ostream* out) {
  *out << d.bytes.size() << " bytes " << ::testing::PrintToString(d.bytes.substr(0, 40))
       << (d.cut ? " cut" : "") << (d.cut_short ? " cut-short" : "")
       << (d.corrupt ? " corrupt" : "");
}

// Feeds the pieces to a decoder, each taken as the caller must (until
// nothing more decodes), then the end. A decoder that handed on bytes
// forever would be called forever: past the cap it fails the test instead.
Decoded Decode(ContentCoding coding, const std::vector<std::string_view>& pieces,
               size_t max_bytes = size_t{16} << 20) {
  ContentDecoder decoder(coding, max_bytes);
  Decoded out;
  for (std::string_view input : pieces) {
    std::string_view decoded;
    do {
      const Status status = decoder.Take(&input, &decoded);
      if (!status.ok()) {
        EXPECT_EQ(status.Reason(), "the page's compressed data is corrupt");
        out.corrupt = true;
      }
      out.bytes += decoded;
      if (out.bytes.size() > max_bytes) {
        ADD_FAILURE() << "more than the cap of " << max_bytes << " bytes handed on";
        break;
      }
    } while (!decoded.empty());
    EXPECT_TRUE(input.empty());
  }
  decoder.TakeEnd();
  EXPECT_EQ(decoder.DecodedBytes(), out.bytes.size());
  out.cut = decoder.Cut();
  out.cut_short = decoder.CutShort();
  return out;
}

// A page's worth of text with line ends, long enough for several deflate
// blocks' worth of matches.
std::string SomePage(int lines) {
  std::string page;
  for (int i = 0; i < lines; ++i) {
    page += "<tr><td>Command" + std::to_string(i * 7919 % 1000) +
            "</td><td>x = " + std::to_string(i) + "</td></tr>\r\n";
  }
  return page;
}

struct DecoderCase {
  const char* what;
  ContentCoding coding;
  std::string coded;
  Decoded expected;
};

// The input whole, cut in two at every place, and one byte at a time.
void ExpectAtEverySplit(const DecoderCase& c) {
  SCOPED_TRACE(c.what);
  for (const std::vector<std::string_view>& pieces : testing::EverySplit(c.coded)) {
    EXPECT_EQ(Decode(c.coding, pieces), c.expected) << testing::HowSplit(pieces);
  }
}

TEST(ContentDecoderTest, DecodesEachCodingWhereverItsBytesAreSplit) {
  const std::string page = SomePage(12);
  const std::string other = "second member\n";
  const std::string gzip = Compressed(page, Wrapping::kGzip);
  const DecoderCase cases[] = {
      {"identity", ContentCoding::kIdentity, page, {page}},
      {"gzip", ContentCoding::kGzip, gzip, {page}},
      {"gzip stored, no compression",
       ContentCoding::kGzip,
       Compressed(page, Wrapping::kGzip, 0),
       {page}},
      {"deflate in a zlib stream",
       ContentCoding::kDeflate,
       Compressed(page, Wrapping::kZlib),
       {page}},
      {"deflate raw, as some servers send it",
       ContentCoding::kDeflate,
       Compressed(page, Wrapping::kRawDeflate),
       {page}},
      {"an empty gzip member", ContentCoding::kGzip, Compressed("", Wrapping::kGzip), {""}},
      {"empty raw deflate: two bytes",
       ContentCoding::kDeflate,
       Compressed("", Wrapping::kRawDeflate),
       {""}},
      // A gzip file may hold several members; each is part of the page.
      {"two gzip members",
       ContentCoding::kGzip,
       gzip + Compressed(other, Wrapping::kGzip),
       {page + other}},
      {"no coded bytes at all: an empty page", ContentCoding::kGzip, "", {""}},
      // Zeros after the last member pad the body, as gzip(1) reads them.
      {"zeros after a gzip member", ContentCoding::kGzip, gzip + std::string(600, '\0'), {page}},
      {"zeros after two members",
       ContentCoding::kGzip,
       gzip + Compressed(other, Wrapping::kGzip) + std::string(3, '\0'),
       {page + other}},
  };
  for (const DecoderCase& c : cases) ExpectAtEverySplit(c);
}

TEST(ContentDecoderTest, CorruptDataFails) {
  const std::string page = SomePage(12);
  const std::string gzip = Compressed(page, Wrapping::kGzip);
  const std::string zlib = Compressed(page, Wrapping::kZlib);
  // A byte changed in the data, in the trailer's CRC, in its length.
  std::string flipped = gzip, bad_check = gzip, bad_length = gzip;
  flipped[flipped.size() / 2] ^= 0x55;
  bad_check[bad_check.size() - 6] ^= 0x01;
  bad_length[bad_length.size() - 4] ^= 0x01;
  const Decoded corrupt{"", false, false, true};
  const DecoderCase cases[] = {
      {"not gzip at all", ContentCoding::kGzip, "<html>plain</html>", corrupt},
      {"a zlib stream sent as gzip", ContentCoding::kGzip, zlib, corrupt},
      {"bytes after a gzip member that start none",
       ContentCoding::kGzip,
       gzip + "xyz",
       {page, false, false, true}},
      {"bytes after a gzip member's padding",
       ContentCoding::kGzip,
       gzip + std::string(4, '\0') + "x",
       {page, false, false, true}},
      {"a gzip member after padding",
       ContentCoding::kGzip,
       gzip + std::string(4, '\0') + gzip,
       {page, false, false, true}},
      {"zeros after a deflate stream",
       ContentCoding::kDeflate,
       zlib + std::string(4, '\0'),
       {page, false, false, true}},
      {"bytes after a deflate stream",
       ContentCoding::kDeflate,
       zlib + "x",
       {page, false, false, true}},
      {"a zlib stream that asks for a dictionary", ContentCoding::kDeflate, "\x78\xbb\0\0\0\0"s,
       corrupt},
      {"the trailer's CRC", ContentCoding::kGzip, bad_check, {page, false, false, true}},
      {"the trailer's length", ContentCoding::kGzip, bad_length, {page, false, false, true}},
  };
  for (const DecoderCase& c : cases) ExpectAtEverySplit(c);

  // A changed byte may decode to some bytes first; the stream fails all the
  // same, at the latest at its check.
  const Decoded decoded = Decode(ContentCoding::kGzip, {flipped});
  EXPECT_TRUE(decoded.corrupt);
  EXPECT_FALSE(decoded.cut_short);
  EXPECT_NE(decoded.bytes, page);
}

TEST(ContentDecoderTest, DataCutAnywhereIsCutShort) {
  // Cut in the header, the data or the trailer: what decoded is the page's
  // beginning, and the page was cut short. A second gzip member cut
  // likewise.
  const std::string page = SomePage(12);
  const std::string gzip = Compressed(page, Wrapping::kGzip);
  struct CutCase {
    ContentCoding coding;
    std::string coded;
    std::string page;
    size_t whole_at = 0;  // a cut here leaves whole members
  };
  const CutCase cases[] = {
      {ContentCoding::kGzip, gzip, page},
      {ContentCoding::kGzip, gzip + gzip, page + page, gzip.size()},
      {ContentCoding::kDeflate, Compressed(page, Wrapping::kZlib), page},
      {ContentCoding::kDeflate, Compressed(page, Wrapping::kRawDeflate), page},
  };
  for (const CutCase& c : cases) {
    for (size_t size = 1; size < c.coded.size(); ++size) {
      if (size == c.whole_at) continue;
      const Decoded decoded = Decode(c.coding, {std::string_view(c.coded).substr(0, size)});
      EXPECT_TRUE(decoded.cut_short) << "cut at " << size;
      EXPECT_FALSE(decoded.corrupt || decoded.cut) << "cut at " << size;
      EXPECT_EQ(c.page.substr(0, decoded.bytes.size()), decoded.bytes) << "cut at " << size;
    }
  }
}

TEST(ContentDecoderTest, CorruptDataTakesNothingMore) {
  ContentDecoder decoder(ContentCoding::kGzip, 1000);
  std::string_view input = "not gzip", decoded;
  EXPECT_FALSE(decoder.Take(&input, &decoded).ok());
  const std::string gzip = Compressed("abc", Wrapping::kGzip);
  input = gzip;
  EXPECT_EQ(decoder.Take(&input, &decoded).response_failure(), ResponseFailure::kCorrupt);
  EXPECT_TRUE(input.empty());
  EXPECT_TRUE(decoded.empty());
  decoder.TakeEnd();
  EXPECT_FALSE(decoder.CutShort());
}

TEST(ContentDecoderTest, TheCapCountsDecodedBytes) {
  const std::string page = SomePage(40);  // about 1.6 KB, compressed about a third
  const std::string gzip = Compressed(page, Wrapping::kGzip);
  const std::string zlib = Compressed(page, Wrapping::kZlib);
  struct CapCase {
    ContentCoding coding;
    const std::string& coded;
    size_t cap;
    Decoded expected;
  };
  const CapCase cases[] = {
      {ContentCoding::kGzip, gzip, page.size(), {page}},  // exactly the cap is whole
      {ContentCoding::kGzip, gzip, page.size() - 1, {page.substr(0, page.size() - 1), true}},
      {ContentCoding::kGzip, gzip, 100, {page.substr(0, 100), true}},
      {ContentCoding::kGzip, gzip, 0, {"", true}},
      {ContentCoding::kDeflate, zlib, 100, {page.substr(0, 100), true}},
      {ContentCoding::kIdentity, page, page.size(), {page}},
      {ContentCoding::kIdentity, page, 100, {page.substr(0, 100), true}},
  };
  for (const CapCase& c : cases) {
    const std::string_view coded = c.coded;
    for (size_t split = 0; split <= coded.size(); split += 13) {
      EXPECT_EQ(Decode(c.coding, {coded.substr(0, split), coded.substr(split)}, c.cap), c.expected)
          << c.cap << " split at " << split;
    }
  }
}

TEST(ContentDecoderTest, ABombCostsNoMoreThanTheCap) {
  // 64 MiB of one letter in about 64 KB of gzip: inflating stops at the
  // cap, and the rest of the coded bytes is dropped, not inflated.
  constexpr size_t kCap = size_t{16} << 20;
  const std::string bomb = Compressed(std::string(size_t{64} << 20, 'a'), Wrapping::kGzip, 9);
  ContentDecoder decoder(ContentCoding::kGzip, kCap);
  std::string_view input = bomb, decoded;
  // In pieces of the decoder's buffer (64 KiB), no more: the loop stops
  // one call past that many.
  constexpr size_t kMostCalls = kCap / (64 * 1024) + 2;
  size_t handed_on = 0;
  size_t calls = 0;
  do {
    ASSERT_TRUE(decoder.Take(&input, &decoded).ok());
    EXPECT_EQ(decoded.find_first_not_of('a'), std::string_view::npos);
    handed_on += decoded.size();
    ++calls;
  } while (!decoded.empty() && calls <= kMostCalls);
  EXPECT_LE(calls, kMostCalls);
  EXPECT_TRUE(input.empty());
  EXPECT_TRUE(decoder.Cut());
  EXPECT_EQ(handed_on, kCap);
  EXPECT_EQ(decoder.DecodedBytes(), kCap);
  decoder.TakeEnd();
  EXPECT_FALSE(decoder.CutShort());
}

TEST(ContentDecoderTest, CodingNames) {
  EXPECT_EQ(ContentCodingNamed("gzip"), ContentCoding::kGzip);
  EXPECT_EQ(ContentCodingNamed("X-GZip"), ContentCoding::kGzip);
  EXPECT_EQ(ContentCodingNamed("Deflate"), ContentCoding::kDeflate);
  EXPECT_EQ(ContentCodingNamed("identity"), ContentCoding::kIdentity);
  for (const char* unknown : {"br", "compress", "zstd", "gzip2", "", "gzip "}) {
    EXPECT_EQ(ContentCodingNamed(unknown), std::nullopt) << unknown;
  }
}

}  // namespace
}  // namespace kelvara
