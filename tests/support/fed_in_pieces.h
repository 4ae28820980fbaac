#ifndef KELVARA_TESTS_SUPPORT_FED_IN_PIECES_H_
#define KELVARA_TESTS_SUPPORT_FED_IN_PIECES_H_

// Bytes fed to a reader in pieces, as receives would bring them: the ways
// to cut them, a page reader fed them piece by piece, and what a reader in
// the kFramed mode made of them.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_page_reader.h"

namespace kelvara::testing {

// `bytes` cut into pieces of the sizes given (each at most what is left),
// then the rest as the last piece.
inline std::vector<std::string_view> CutInPieces(std::string_view bytes,
                                                 const std::vector<size_t>& sizes) {
  std::vector<std::string_view> pieces;
  for (const size_t size : sizes) {
    pieces.push_back(bytes.substr(0, size));
    bytes.remove_prefix(pieces.back().size());
  }
  pieces.push_back(bytes);
  return pieces;
}

// Every way the tests feed `bytes`: whole, cut in two at every place, and
// one byte at a time (no piece at all when there are no bytes).
inline std::vector<std::vector<std::string_view>> EverySplit(std::string_view bytes) {
  std::vector<std::vector<std::string_view>> splits = {{bytes}};
  for (size_t split = 0; split <= bytes.size(); ++split) {
    splits.push_back({bytes.substr(0, split), bytes.substr(split)});
  }
  splits.emplace_back();
  for (size_t i = 0; i < bytes.size(); ++i) splits.back().push_back(bytes.substr(i, 1));
  return splits;
}

// Which of EverySplit's ways `pieces` are, for a failure's message.
inline std::string HowSplit(const std::vector<std::string_view>& pieces) {
  if (pieces.size() == 1) return "whole";
  if (pieces.size() == 2) return "split at " + std::to_string(pieces[0].size());
  return "one byte at a time";
}

// Feeds `pieces` to `reader` in turn; gives the body bytes it handed on
// piece by piece (kLines).
inline std::string Feed(HttpPageReader& reader, const std::vector<std::string_view>& pieces) {
  std::string handed_on;
  for (const std::string_view piece : pieces) {
    reader.Take(piece);
    handed_on += reader.FreshBody();
  }
  return handed_on;
}

// Feeds `pieces` to `reader` as the exchange receives them (kPageText): each
// into the room the reader gives at the end of its page, as much of the
// piece as fits there and then the rest; through Take where it gives none.
inline void FeedIntoRoom(HttpPageReader& reader, const std::vector<std::string_view>& pieces) {
  for (std::string_view piece : pieces) {
    do {
      const std::span<char> room = reader.Room(piece.size());
      if (room.empty()) {
        reader.Take(piece);
        break;
      }
      const size_t n = std::min(room.size(), piece.size());
      std::memcpy(room.data(), piece.data(), n);
      reader.TakeInRoom(n);
      piece.remove_prefix(n);
    } while (!piece.empty());
  }
}

// Feeds `response` to `reader` in pieces of the sizes given, then the rest;
// gives the body bytes it handed on, as Feed does.
inline std::string FeedInPieces(HttpPageReader& reader, std::string_view response,
                                const std::vector<size_t>& sizes) {
  return Feed(reader, CutInPieces(response, sizes));
}

// What a reader in the kFramed mode made of a response.
struct FramedRead {
  std::string page;  // the page text, or in the kLines form the body bytes handed on
  bool complete = false;
  bool cut_short = false;
  bool keep = false;
  ResponseFailure failure = ResponseFailure::kNone;
  int status = 200;
  bool cut = false;
  bool after_end = false;
  friend bool operator==(const FramedRead&, const FramedRead&) = default;
};

// How the bytes reach the reader: handed to Take, or received into its
// room (FeedIntoRoom).
enum class Feeding { kTake, kIntoRoom };

// A reader in the kFramed mode, with the cap and the form given, fed
// `pieces`, then the close when asked for.
inline FramedRead ReadFramed(const std::vector<std::string_view>& pieces, bool close, BodyForm form,
                             size_t cap, Feeding feeding = Feeding::kTake) {
  HttpPageReader reader(cap, form, ResponseMode::kFramed);
  std::string lines;
  if (feeding == Feeding::kIntoRoom) {
    FeedIntoRoom(reader, pieces);
  } else {
    lines = Feed(reader, pieces);
  }
  if (close) reader.TakeClose();
  FramedRead read;
  read.page = form == BodyForm::kLines ? lines : reader.Page();
  read.complete = reader.Complete();
  read.cut_short = reader.CutShort();
  read.keep = reader.KeepConnection();
  read.failure = reader.Failure().response_failure();
  read.status = reader.Status();
  read.cut = reader.Cut();
  read.after_end = reader.BytesAfterEnd();
  return read;
}

// The page text of `body`: its bytes without the line ends (CR, LF, NUL),
// written the plain way.
inline std::string WithoutLineEnds(std::string_view body) {
  std::string page;
  for (const char c : body) {
    if (c != '\r' && c != '\n' && c != '\0') page += c;
  }
  return page;
}

}  // namespace kelvara::testing

#endif  // KELVARA_TESTS_SUPPORT_FED_IN_PIECES_H_
