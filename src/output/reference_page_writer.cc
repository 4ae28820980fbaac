#include "output/reference_page_writer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

constexpr std::string_view kListMarker = "<!--LIST-->";
constexpr std::string_view kFunctionsMarker = "<!--FUNCTIONS-->";

}  // namespace

// Gathers bytes into pieces of `piece_size` and writes each whole piece;
// after a short write it takes nothing more.
class ReferencePageWriter::PieceWriter {
 public:
  PieceWriter(TStream& stream, size_t piece_size)
      : stream_(stream), piece_size_(piece_size), piece_(new char[piece_size]) {}

  bool ok() const { return ok_; }

  void Put(std::string_view bytes) {
    while (ok_ && !bytes.empty()) {
      if (used_ == 0 && bytes.size() >= piece_size_) {
        WritePiece(bytes.substr(0, piece_size_));  // a whole piece needs no copy
        bytes.remove_prefix(piece_size_);
        continue;
      }
      const size_t count = std::min(bytes.size(), piece_size_ - used_);
      std::memcpy(piece_.get() + used_, bytes.data(), count);
      used_ += count;
      bytes.remove_prefix(count);
      if (used_ == piece_size_) WriteGathered();
    }
  }

  // Writes what is gathered; false when any write came up short.
  bool Finish() {
    WriteGathered();
    return ok_;
  }

 private:
  void WriteGathered() {
    WritePiece(std::string_view(piece_.get(), used_));
    used_ = 0;
  }
  void WritePiece(std::string_view piece) {
    if (!ok_ || piece.empty()) return;
    const auto size = static_cast<int64_t>(piece.size());
    ok_ = stream_.Write(piece.data(), size) == size;
  }

  TStream& stream_;
  const size_t piece_size_;
  const std::unique_ptr<char[]> piece_;
  size_t used_ = 0;
  bool ok_ = true;
};

// Passes bytes on to a PieceWriter, except that each marker among them, also
// one that arrives over several calls, becomes a call of `on_marker`: the
// leftmost matches, none overlapping, as ReplaceAll finds them. The bytes
// that may start a marker are held back; they are the marker's own first
// bytes, so only their number is kept.
class ReferencePageWriter::MarkerFilter {
 public:
  MarkerFilter(std::string_view marker, PieceWriter& out, std::function<void()> on_marker)
      : marker_(marker), out_(out), on_marker_(std::move(on_marker)), border_(marker.size(), 0) {
    // border_[k]: the longest proper prefix of the marker's first k bytes
    // that also ends them (the failure links of Knuth, Morris and Pratt).
    for (size_t k = 2; k < marker.size(); ++k) {
      size_t b = border_[k - 1];
      while (b > 0 && marker[b] != marker[k - 1]) b = border_[b];
      border_[k] = marker[b] == marker[k - 1] ? b + 1 : 0;
    }
  }

  bool ok() const { return out_.ok(); }

  void Put(std::string_view bytes) {
    while (!bytes.empty() && out_.ok()) {
      if (held_ == 0) {
        const size_t start = bytes.find(marker_.front());
        out_.Put(bytes.substr(0, start));
        if (start == std::string_view::npos) return;
        bytes.remove_prefix(start);
      }
      Step(bytes.front());
      bytes.remove_prefix(1);
    }
  }

  // The bytes held back at the end made no marker: they pass on.
  void End() {
    out_.Put(marker_.substr(0, held_));
    held_ = 0;
  }

 private:
  void Step(char c) {
    while (held_ > 0 && marker_[held_] != c) {
      out_.Put(marker_.substr(0, held_ - border_[held_]));
      held_ = border_[held_];
    }
    if (marker_[held_] != c) {
      out_.Put(std::string_view(&c, 1));
    } else if (++held_ == marker_.size()) {
      held_ = 0;
      on_marker_();
    }
  }

  const std::string_view marker_;
  PieceWriter& out_;
  const std::function<void()> on_marker_;
  std::vector<size_t> border_;
  size_t held_ = 0;
};

ReferencePageWriter::ReferencePageWriter(size_t record_count, AppendPiece index_row,
                                         AppendPiece detail_table, size_t piece_size)
    : record_count_(record_count),
      index_row_(std::move(index_row)),
      detail_table_(std::move(detail_table)),
      piece_size_(std::max<size_t>(piece_size, 1)) {}

bool ReferencePageWriter::Write(std::string_view page_template, TStream& stream) {
  PieceWriter out(stream, piece_size_);
  MarkerFilter page(kFunctionsMarker, out, [&] { WriteDetailBlock(out); });
  for (size_t from = 0;;) {
    const size_t at = page_template.find(kListMarker, from);
    page.Put(page_template.substr(from, at - from));
    if (at == std::string_view::npos) break;
    WriteIndexBlock(page);
    from = at + kListMarker.size();
  }
  page.End();
  out.Put("\r\n");
  return out.Finish();
}

void ReferencePageWriter::WriteIndexBlock(MarkerFilter& page) {
  for (size_t record = 0; record < record_count_ && page.ok(); ++record) {
    row_.clear();
    index_row_(record, row_);
    page.Put(row_);
  }
}

void ReferencePageWriter::WriteDetailBlock(PieceWriter& out) {
  for (size_t record = 0; record < record_count_ && out.ok(); ++record) {
    table_.clear();
    detail_table_(record, table_);
    out.Put(table_);
  }
}

}  // namespace kelvara
