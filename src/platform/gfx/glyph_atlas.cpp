/*
 * Writes a glyph atlas to bytes and reads one back, checking it on the way. Both directions go
 * through the same sequence of header, fonts, glyphs, pairs, joined pairs, texts and coverage, so
 * a change to a record has to be made in the writer, the reader and the smallest sizes alike,
 * along with the version. No offsets are stored: the reader rebuilds each one as a running sum of
 * the counts and picture sizes before it, and at the end compares the sums with the header's
 * totals.
 */
#include "platform/gfx/glyph_atlas.h"

#include <cstring>
#include <limits>

namespace kel::platform::atlas {

namespace {

constexpr char kMagic[8] = {'K', 'E', 'L', 'G', 'L', 'Y', 'P', 'H'};

class Out {
 public:
  void U8(unsigned v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8(v >> 8 & 0xFF);
  }
  // Negative values keep their two's complement bits, so -1 is written as FF FF and In::I16 gets
  // it back by the reverse cast.
  void I16(int v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void I32(int v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  std::vector<uint8_t> bytes;
};

// Reads forward; once anything runs past the end every later read gives 0
// and `ok` stays false.
class In {
 public:
  In(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool ok = true;
  size_t Left() const { return ok ? n_ - at_ : 0; }
  const uint8_t* Take(size_t n) {
    // Compared with what is left rather than as at_ + n, which could wrap round for a huge n.
    if (!ok || n > n_ - at_) {
      ok = false;
      return nullptr;
    }
    const uint8_t* p = d_ + at_;
    at_ += n;
    return p;
  }
  uint32_t U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
  }
  uint32_t U16() {
    const uint8_t* p = Take(2);
    return p ? p[0] | p[1] << 8 : 0;
  }
  int I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return p ? p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24 : 0;
  }
  int I32() { return static_cast<int32_t>(U32()); }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t at_ = 0;
};

// Each record's smallest size in the file: a count that could not fit in
// what is left is damage, found before anything is made of it.
constexpr size_t kFontBytes = 1 + 2 + 1 + 4 + 4 + 4, kGlyphBytes = 4 + 1 + 8 * 2 + 4, kKernBytes = 4 + 4 + 2,
                 kJoinBytes = 4 + 4, kTextBytes = 4 + 2 + 2 + 2;
// Pixels: the largest glyph the game prints is a 64-pixel em's.
constexpr int kLargestGlyph = 1024;

}  // namespace

std::vector<uint8_t> WriteAtlas(const Atlas& a) {
  Out o;
  o.Bytes(kMagic, sizeof kMagic);
  o.U32(kGlyphAtlasVersion);
  o.U32(static_cast<uint32_t>(a.fonts.size()));
  o.U32(static_cast<uint32_t>(a.glyphs.size()));
  o.U32(static_cast<uint32_t>(a.kerns.size()));
  o.U32(static_cast<uint32_t>(a.joins.size()));
  o.U32(static_cast<uint32_t>(a.texts.size()));
  // The total goes into the header, so it is added up before any record is written.
  size_t coverage = 0;
  for (const AtlasGlyph& g : a.glyphs) coverage += static_cast<size_t>(g.inkW) * g.inkH;
  for (const AtlasText& t : a.texts) coverage += static_cast<size_t>(t.width) * t.height;
  o.U32(static_cast<uint32_t>(coverage));
  for (const AtlasFont& f : a.fonts) {
    o.U8(static_cast<unsigned>(f.face.size()));
    o.Bytes(f.face.data(), f.face.size());
    o.U16(static_cast<unsigned>(f.px));
    o.U8(f.bold ? 1 : 0);
    // Only the counts are written, not first, firstKern or firstJoin, so the atlas must already
    // hold its glyphs and pairs grouped in the order of its fonts.
    o.U32(f.count);
    o.U32(f.kernCount);
    o.U32(f.joinCount);
  }
  for (const AtlasGlyph& g : a.glyphs) {
    o.U32(g.cp);
    o.U8(g.covered ? 1 : 0);
    for (int v : {g.width, g.height, g.inkX, g.inkY, g.inkW, g.inkH, g.ox, g.oy}) o.I16(v);
    o.I32(g.advance);
  }
  for (const AtlasKern& k : a.kerns) {
    o.U32(k.a);
    o.U32(k.b);
    o.I16(k.k);
  }
  for (const AtlasJoin& j : a.joins) {
    o.U32(j.a);
    o.U32(j.b);
  }
  for (const AtlasText& t : a.texts) {
    o.U32(t.font);
    o.U16(static_cast<unsigned>(t.utf8.size()));
    o.Bytes(t.utf8.data(), t.utf8.size());
    o.U16(static_cast<unsigned>(t.width));
    o.U16(static_cast<unsigned>(t.height));
  }
  // Pictures are packed in record order wherever they lay before: inks of 3 x 4 and 5 x 2 take 12
  // and 10 bytes, and the reader gives them offsets 0 and 12.
  for (const AtlasGlyph& g : a.glyphs) o.Bytes(a.Bits() + g.bits, static_cast<size_t>(g.inkW) * g.inkH);
  for (const AtlasText& t : a.texts) o.Bytes(a.Bits() + t.bits, static_cast<size_t>(t.width) * t.height);
  // A member is not moved out on return by itself; without the move the whole buffer would be
  // copied.
  return std::move(o.bytes);
}

std::optional<Atlas> ReadAtlas(const uint8_t* data, size_t size, std::string& reason, bool inPlace) {
  In in(data, size);
  const uint8_t* magic = in.Take(sizeof kMagic);
  if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    reason = "not a glyph atlas";
    return std::nullopt;
  }
  // A file that ends inside the version number reads as 0 and is refused here as version 0.
  if (const uint32_t v = in.U32(); v != kGlyphAtlasVersion) {
    reason = "a glyph atlas of version " + std::to_string(v) + ", not " + std::to_string(kGlyphAtlasVersion);
    return std::nullopt;
  }
  const uint32_t fonts = in.U32(), glyphs = in.U32(), kerns = in.U32(), joins = in.U32(), texts = in.U32(),
                 coverage = in.U32();
  // Added up in 64 bits, so that large counts cannot wrap to a small sum and get past the check
  // into the resizes below.
  const uint64_t least = uint64_t{fonts} * kFontBytes + uint64_t{glyphs} * kGlyphBytes +
                         uint64_t{kerns} * kKernBytes + uint64_t{joins} * kJoinBytes +
                         uint64_t{texts} * kTextBytes + coverage;
  if (!in.ok || least > in.Left()) {
    reason = "the glyph atlas is cut short";
    return std::nullopt;
  }
  Atlas a;
  a.fonts.resize(fonts);
  uint64_t glyphSum = 0, kernSum = 0, joinSum = 0;
  for (AtlasFont& f : a.fonts) {
    const uint32_t len = in.U8();
    if (const uint8_t* p = in.Take(len)) f.face.assign(reinterpret_cast<const char*>(p), len);
    f.px = static_cast<int>(in.U16());
    f.bold = in.U8() != 0;
    f.count = in.U32();
    f.kernCount = in.U32();
    f.joinCount = in.U32();
    // Each font starts where the one before ended: counts of 3 and 5 give firsts of 0 and 3. A sum
    // too large for 32 bits is capped here, and the comparison after the loop then refuses the
    // file.
    f.first = static_cast<uint32_t>(std::min<uint64_t>(glyphSum, std::numeric_limits<uint32_t>::max()));
    f.firstKern = static_cast<uint32_t>(std::min<uint64_t>(kernSum, std::numeric_limits<uint32_t>::max()));
    f.firstJoin = static_cast<uint32_t>(std::min<uint64_t>(joinSum, std::numeric_limits<uint32_t>::max()));
    glyphSum += f.count;
    kernSum += f.kernCount;
    joinSum += f.joinCount;
  }
  // From here on every font's first + count lies within the glyphs, which the order check below
  // relies on when it indexes them.
  if (!in.ok || glyphSum != glyphs || kernSum != kerns || joinSum != joins) {
    reason = "the glyph atlas's fonts do not add up to its glyphs and pairs";
    return std::nullopt;
  }
  a.glyphs.resize(glyphs);
  uint64_t bits = 0;
  for (AtlasGlyph& g : a.glyphs) {
    g.cp = in.U32();
    g.covered = in.U8() != 0;
    // This order must match the list in WriteAtlas, as the file does not label its fields.
    int* fields[] = {&g.width, &g.height, &g.inkX, &g.inkY, &g.inkW, &g.inkH, &g.ox, &g.oy};
    for (int* v : fields) *v = in.I16();
    g.advance = in.I32();
    // The ink lies within the glyph's picture, and the pen within reach of it.
    const bool inside = g.width >= 0 && g.height >= 0 && g.inkX >= 0 && g.inkY >= 0 && g.inkW >= 0 &&
                        g.inkH >= 0 && g.inkX + g.inkW <= g.width && g.inkY + g.inkH <= g.height &&
                        g.ox >= 0 && g.oy >= 0;
    if (!inside) {
      reason = "a glyph's ink lies outside its picture";
      return std::nullopt;
    }
    // No glyph is larger, nor moves the pen further, than a window: a text
    // set from damaged metrics is never a picture too large to hold.
    if (g.width > kLargestGlyph || g.height > kLargestGlyph || g.advance < -kLargestGlyph * 64 ||
        g.advance > kLargestGlyph * 64) {
      reason = "a glyph's picture or advance is out of reach";
      return std::nullopt;
    }
    // Capped like the fonts' firsts: a sum that has gone past the coverage never comes back down,
    // so the final comparison refuses it.
    g.bits = static_cast<uint32_t>(std::min<uint64_t>(bits, coverage));
    bits += static_cast<uint64_t>(g.inkW) * g.inkH;
  }
  // The order must rise strictly, so a code point given twice in one font is refused too. A font
  // with one glyph or none has nothing to compare.
  for (const AtlasFont& f : a.fonts)
    for (uint32_t i = f.first + 1; i < f.first + f.count; ++i)
      if (a.glyphs[i - 1].cp >= a.glyphs[i].cp) {
        reason = "a font's glyphs are not in the order of their code points";
        return std::nullopt;
      }
  a.kerns.resize(kerns);
  for (AtlasKern& k : a.kerns) {
    k.a = in.U32();
    k.b = in.U32();
    k.k = in.I16();
  }
  a.joins.resize(joins);
  for (AtlasJoin& j : a.joins) {
    j.a = in.U32();
    j.b = in.U32();
  }
  a.texts.resize(texts);
  for (AtlasText& t : a.texts) {
    t.font = in.U32();
    const uint32_t len = in.U16();
    if (const uint8_t* p = in.Take(len)) t.utf8.assign(reinterpret_cast<const char*>(p), len);
    t.width = static_cast<int>(in.U16());
    t.height = static_cast<int>(in.U16());
    if (t.font >= fonts) {
      reason = "a text of the glyph atlas names a font it does not have";
      return std::nullopt;
    }
    t.bits = static_cast<uint32_t>(std::min<uint64_t>(bits, coverage));
    bits += static_cast<uint64_t>(t.width) * t.height;
  }
  // What is left must be exactly the coverage, so extra bytes at the end are refused as well as
  // missing ones. This is also where a read that ran out among the pairs or texts is caught.
  if (!in.ok || bits != coverage || in.Left() != coverage) {
    reason = "the glyph atlas's coverage does not match its pictures";
    return std::nullopt;
  }
  const uint8_t* p = in.Take(coverage);
  // Bits() takes the borrowed pointer whenever it is set, so just one of the two is filled.
  if (inPlace)
    a.borrowed = p;
  else
    a.bits.assign(p, p + coverage);
  return a;
}

}  // namespace kel::platform::atlas
