#ifndef KELVARA_OUTPUT_REFERENCE_PAGE_WRITER_H_
#define KELVARA_OUTPUT_REFERENCE_PAGE_WRITER_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "io/stream.h"

namespace kelvara {

// Writes the reference page to a stream as it is generated, in pieces of at
// most `piece_size` bytes, without ever holding the whole page. The page is
// the template with every "<!--LIST-->" replaced by the index block (the
// index rows of all records), and then, over that result, every
// "<!--FUNCTIONS-->" replaced by the detail block (the detail tables of all
// records), as two ReplaceAll calls in that order give: a "<!--FUNCTIONS-->"
// that the index block brings, or that template text and index text make
// together, is replaced too; a "<!--LIST-->" in the detail block stays text.
// CR LF follows the page.
//
// Beyond the stream's own buffer it holds one piece, the longest index row
// and the longest detail table, whatever the number of records and the size
// of the template.
class ReferencePageWriter {
 public:
  // Appends record `record`'s index row or detail table, as bytes, to `bytes`.
  using AppendPiece = std::function<void(size_t record, std::string& bytes)>;

  static constexpr size_t kPieceSize = 64 * 1024;

  ReferencePageWriter(size_t record_count, AppendPiece index_row, AppendPiece detail_table,
                      size_t piece_size = kPieceSize);

  // Writes the page made from `page_template` (one byte per character) and
  // CR LF. False when the stream took less than a whole piece; nothing is
  // written after that.
  [[nodiscard]] bool Write(std::string_view page_template, TStream& stream);

 private:
  class PieceWriter;
  class MarkerFilter;

  void WriteIndexBlock(MarkerFilter& out);
  void WriteDetailBlock(PieceWriter& out);

  const size_t record_count_;
  const AppendPiece index_row_;
  const AppendPiece detail_table_;
  const size_t piece_size_;
  // Reused from record to record; apart so that a detail block can be
  // written while an index row is being scanned.
  std::string row_;
  std::string table_;
};

}  // namespace kelvara

#endif  // KELVARA_OUTPUT_REFERENCE_PAGE_WRITER_H_
