/*
 * Checks the page writer against a plain model of its result and against limits on its memory and
 * its writes. One test compares the bytes, for a range of piece sizes, with what two ReplaceAll
 * calls give; another compares the heap peak of a small run with that of a large one; the last
 * gives the stream too little room and counts the writes. The heap figures come from replaced
 * global operators new and delete, which rely on one header layout and so must change together.
 * PeakHeap resets and reads totals that the whole program shares, so two measurements must not
 * overlap.
 */
#include "output/reference_page_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "support/recording_stream.h"

// Every allocation of the test program carries its size in front of it, so
// that a test can count the bytes that its own thread holds at most.
namespace {

// Aligned like max_align_t, so that its size is a multiple of that alignment and the block behind
// it stays as well aligned as malloc's own result.
struct alignas(std::max_align_t) BlockHead {
  size_t size;
  // Fixed when the block is made: Release then subtracts a counted block even after counting has
  // ended, and ignores one made before it began.
  bool counted;
};

thread_local bool counting = false;
std::atomic<int64_t> counted_live{0};
std::atomic<int64_t> counted_peak{0};

void* Allocate(size_t size) {
  auto* head = static_cast<BlockHead*>(std::malloc(sizeof(BlockHead) + size));
  if (head == nullptr) throw std::bad_alloc();
  head->size = size;
  head->counted = counting;
  if (head->counted) {
    const int64_t live = counted_live += static_cast<int64_t>(size);
    if (live > counted_peak) counted_peak = live;
  }
  return head + 1;
}

void Release(void* block) {
  if (block == nullptr) return;
  BlockHead* head = static_cast<BlockHead*>(block) - 1;
  if (head->counted) counted_live -= static_cast<int64_t>(head->size);
  std::free(head);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
// The catch has to be here: bad_alloc leaving a noexcept function would end the program, where
// callers of this form expect null.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

namespace kelvara {
namespace {

using testing::RecordingStream;

// The most bytes this thread held at once while `run` ran, counting only
// what it allocated there.
template <class Run>
int64_t PeakHeap(Run run) {
  counted_live = 0;
  counted_peak = 0;
  counting = true;
  run();
  counting = false;
  return counted_peak;
}

// Records whose rows and tables are given as bytes.
struct Pieces {
  std::vector<std::string> rows;
  std::vector<std::string> tables;

  // The lambdas keep `this`, so the Pieces must outlive the writer. `rows` sets the record count,
  // and `tables` needs at least as many entries.
  ReferencePageWriter Writer(size_t piece_size) const {
    return ReferencePageWriter(
        rows.size(), [this](size_t i, std::string& bytes) { bytes += rows[i]; },
        [this](size_t i, std::string& bytes) { bytes += tables[i]; }, piece_size);
  }
  // The page as the two replacements over the whole text give it.
  std::string Page(const std::string& page_template) const {
    std::string index, details;
    for (const std::string& row : rows) index += row;
    for (const std::string& table : tables) details += table;
    // The index goes in first: a functions marker that it completes is then replaced, while a list
    // marker inside the details stays text.
    const std::string with_index = ReplaceAll(page_template, "<!--LIST-->", index);
    return ReplaceAll(with_index, "<!--FUNCTIONS-->", details) + "\r\n";
  }
};

// In the first case a template cut off after "FUNCTI" and a row starting with "ONS" join into one
// marker, so the page is "[T]" and CR LF: 5 bytes, tried with piece sizes 1 to 6. The last case
// ends inside a marker, whose held-back start must still come out.
TEST(ReferencePageWriterTest, MarkersMadeOfSeveralPiecesAreFound) {
  struct Case {
    std::string page_template;
    Pieces pieces;
  };
  // clang-format off
  const Case cases[] = {
      {"<!--FUNCTI<!--LIST-->", {{"ONS-->"}, {"[T]"}}},
      {"<!--LIST-->", {{"<!--FUN", "CTIONS-->"}, {"[1]", "[2]"}}},
      {"<!--LIST-->-->", {{"<!--", "FUNC", "TIONS-"}, {"[1]", "[2]", "[3]"}}},
      {"<!--<!--LIST-->", {{"<!--FUNCTIONS<!--", "FUNCTIONS-->"}, {"[1]", "[2]"}}},
      {"<!--LIST--><!--LIST-->", {{"<!--FUNCTIONS--"}, {"[1]"}}},
      {"<!--LIST--><!--FUNCTIONS-->", {{"<!--LIST-->"}, {"<!--FUNCTIONS--><!--LIST-->"}}},
      {"x<!--FUNCTIONS", {{"a"}, {"b"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string page = c.pieces.Page(c.page_template);
    // One byte more than the page gives a piece that never fills, so that only Finish writes it.
    for (size_t piece_size = 1; piece_size <= page.size() + 1; ++piece_size) {
      RecordingStream stream;
      ASSERT_TRUE(c.pieces.Writer(piece_size).Write(c.page_template, stream));
      ASSERT_EQ(stream.bytes(), page) << c.page_template << ", pieces of " << piece_size;
      ASSERT_LE(stream.largest_write(), static_cast<int64_t>(piece_size));
    }
  }
}

TEST(ReferencePageWriterTest, MemoryStaysBoundedForManyRecords) {
  // Rows and tables of one width, so that the records' number alone grows.
  const size_t record_count = 200000;
  const auto row = [](size_t i, std::string& bytes) {
    bytes += "<tr><td>";
    bytes += std::to_string(1000000 + i);
    bytes += "</td></tr>\r";
  };
  const std::string table_text(300, 't');
  const auto table = [&](size_t i, std::string& bytes) {
    bytes += table_text;
    bytes += std::to_string(1000000 + i);
  };
  const size_t row_size = 8 + 7 + 11, table_size = 300 + 7;
  const std::string page_template =
      "<!--FUNCTIONS-->" + std::string(1 << 20, 'x') + "<!--LIST--><!--LIST--><!--FUNCTIONS-->";
  // 1,048,576 filler bytes, 200,000 rows of 26 bytes twice, 200,000 tables of 307 bytes twice and
  // CR LF: 134,248,578 bytes. The heap limit checked at the end is 65,536 + 2 * 333 + 1,024 =
  // 67,226 bytes.
  const int64_t page_size = static_cast<int64_t>((1 << 20) + record_count * row_size * 2 +
                                                 record_count * table_size * 2 + 2);

  const auto peak_for = [&](size_t records, int64_t* written) {
    RecordingStream stream(/*keep=*/false);
    bool whole = false;
    // The writer is built inside the measured run so that its piece and strings count; the stream
    // is built before it.
    const int64_t peak = PeakHeap([&] {
      ReferencePageWriter writer(records, row, table);
      whole = writer.Write(page_template, stream);
    });
    EXPECT_TRUE(whole);
    EXPECT_LE(stream.largest_write(), static_cast<int64_t>(ReferencePageWriter::kPieceSize));
    *written = stream.written();
    return peak;
  };
  int64_t written_for_few = 0, written_for_many = 0;
  const int64_t peak_for_few = peak_for(10, &written_for_few);
  const int64_t peak_for_many = peak_for(record_count, &written_for_many);

  // Without this, a page cut short could pass for one written in little memory.
  EXPECT_EQ(written_for_many, page_size);
  EXPECT_EQ(peak_for_many, peak_for_few);
  // A piece, a row and a table (strings grow by doubling), and a little more.
  EXPECT_LE(
      peak_for_many,
      static_cast<int64_t>(ReferencePageWriter::kPieceSize + 2 * (row_size + table_size)) + 1024)
      << "of a page of " << written_for_many << " bytes";
}

TEST(ReferencePageWriterTest, AShortWriteEndsThePage) {
  const std::string page_template = "<!--LIST--><!--FUNCTIONS-->";
  size_t rows_made = 0;
  ReferencePageWriter writer(
      1000,
      [&](size_t, std::string& bytes) {
        ++rows_made;
        bytes += "<tr>row</tr>\r";
      },
      [](size_t, std::string& bytes) { bytes += "<table>details</table>\r"; }, 64);
  // A row has 13 bytes and a table 23, so the page has 36,002: 562 whole pieces of 64 and a last
  // one of 34.
  const int64_t page_size = 1000 * 13 + 1000 * 23 + 2;
  struct Case {
    int64_t capacity;
    bool whole;
    int64_t writes;
  };
  // The write that comes up short is counted too. With room for 1000 bytes, 15 pieces take 960 and
  // the 16th gets only 40 of its 64; with one byte too few, the 563rd gets 33 of 34.
  const Case cases[] = {
      {0, false, 1},
      {1000, false, 1000 / 64 + 1},
      {page_size - 1, false, page_size / 64 + 1},
      {page_size, true, page_size / 64 + 1},
  };
  for (const Case& c : cases) {
    RecordingStream stream(/*keep=*/true, c.capacity);
    // One writer serves all cases, since Write starts with a new piece and filter each time; only
    // this counter carries over.
    rows_made = 0;
    EXPECT_EQ(writer.Write(page_template, stream), c.whole) << c.capacity;
    EXPECT_EQ(stream.writes(), c.writes) << c.capacity;
    EXPECT_EQ(stream.written(), c.capacity) << c.capacity;
    // With no room at all, the fifth row fills the first piece (5 * 13 = 65), its write fails, and
    // the index loop stops there.
    if (c.capacity < 1000) {
      EXPECT_LT(rows_made, 100u) << "records made after the write failed";
    }
  }
}

}  // namespace
}  // namespace kelvara
