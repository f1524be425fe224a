/*
 * Turns the save and score records into packed bytes and back. An encoder pushes the fields
 * through a writer that grows one vector and finally gives it away; the matching decoder pulls
 * them out through a bounds-checked reader. The bytes carry no tags or padding, so the order of
 * the calls is the format: encoder and decoder must name the same fields in the same order.
 */
#include "core/record_layout.h"

#include <algorithm>
#include <string>

namespace kel {
namespace {

class ByteWriter {
 public:
  void Byte(uint8_t v) { out_.push_back(v); }
  void Word(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v & 0xFF));
    out_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Text(const std::string& t) {
    const size_t n = std::min(t.size(), kMaxStoredText);
    // The cap above makes the count fit its 16 bits, and the bytes below follow that same count.
    Word(static_cast<uint16_t>(n));
    out_.insert(out_.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::vector<uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<uint8_t> out_;
};

// Once a field runs past the end, it and everything after it read as 0 or
// empty: the rest of a cut file is not trusted to line up with the layout.
class ByteReader {
 public:
  // A null pointer counts as no data, whatever n says.
  ByteReader(const uint8_t* data, size_t n) : data_(data), n_(data ? n : 0) {}

  uint8_t Byte() {
    // pos_ never passes n_, so this unsigned subtraction cannot wrap round to a huge remainder.
    if (ended_ || n_ - pos_ < 1) return End<uint8_t>();
    return data_[pos_++];
  }
  uint16_t Word() {
    if (ended_ || n_ - pos_ < 2) return End<uint16_t>();
    // Low byte first: 0x34 followed by 0x12 reads as 0x1234.
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::string Text() {
    const size_t len = Word();
    if (ended_ || n_ - pos_ < len) return End<std::string>();
    std::string t(reinterpret_cast<const char*>(data_ + pos_), len);
    pos_ += len;
    return t;
  }

 private:
  template <class T>
  T End() {
    ended_ = true;
    return T{};
  }

  const uint8_t* data_;
  size_t n_;
  size_t pos_ = 0;
  bool ended_ = false;
};

}  // namespace

std::vector<uint8_t> EncodeSaveRecord(const SaveRecord& r) {
  ByteWriter w;
  w.Word(static_cast<uint16_t>(r.Version));
  w.Byte(r.Hours);
  w.Byte(r.Minutes);
  w.Byte(r.Seconds);
  w.Byte(r.Picture);
  w.Text(r.State);
  return w.Take();
}

std::vector<uint8_t> EncodeScoreRecord(const ScoreRecord& r) {
  ByteWriter w;
  w.Byte(r.Cleared);
  for (const std::string& t : r.BestTimes) w.Text(t);
  return w.Take();
}

SaveRecord DecodeSaveRecord(const uint8_t* data, size_t n) {
  ByteReader in(data, n);
  SaveRecord r;
  // The sign survives the trip through 16 bits: -1 is stored as 0xFFFF and comes back as -1.
  r.Version = static_cast<int16_t>(in.Word());
  r.Hours = in.Byte();
  r.Minutes = in.Byte();
  r.Seconds = in.Byte();
  r.Picture = in.Byte();
  r.State = in.Text();
  return r;
}

ScoreRecord DecodeScoreRecord(const uint8_t* data, size_t n) {
  ByteReader in(data, n);
  ScoreRecord r;
  r.Cleared = in.Byte();
  for (std::string& t : r.BestTimes) t = in.Text();
  return r;
}

}  // namespace kel
