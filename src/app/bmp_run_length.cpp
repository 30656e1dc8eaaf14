#include "app/bmp_run_length.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace picmap {

namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint32_t kRunLength8 = 1, kRunLength4 = 2;
constexpr uint32_t kOpaque = 0xFF000000u;  // the X byte of a pixel inside the footprint

uint32_t Le16(Bytes d, size_t at) { return d[at] | (d[at + 1] << 8); }
uint32_t Le32(Bytes d, size_t at) { return Le16(d, at) | (Le16(d, at + 2) << 16); }

struct Layout {
  int32_t width = 0, height = 0;
  uint32_t bits = 0;
  size_t dataAt = 0, dataEnd = 0;
  std::vector<uint32_t> colours;  // R, G, B, X per palette index
};

Layout LayoutOf(Bytes d) {
  Layout l;
  const uint32_t header = Le32(d, 14);
  l.width = static_cast<int32_t>(Le32(d, 18));
  l.height = static_cast<int32_t>(Le32(d, 22));
  l.bits = Le16(d, 28);
  const uint64_t imageSize = Le32(d, 34);
  l.dataAt = std::min<size_t>(Le32(d, 10), d.size());
  l.dataEnd = imageSize > 0 ? std::min<uint64_t>(l.dataAt + imageSize, d.size()) : d.size();
  // Indexes beyond the palette the file gives read as white, as Qt reads them.
  l.colours.assign(size_t{1} << l.bits, 0xFFFFFF | kOpaque);
  const uint32_t declared = Le32(d, 46);
  const size_t paletteAt = 14 + uint64_t{header};
  const size_t stored = l.dataAt > paletteAt ? (l.dataAt - paletteAt) / 4 : 0;
  const size_t count = std::min({declared ? size_t{declared} : l.colours.size(), l.colours.size(), stored});
  for (size_t i = 0; i < count; ++i) {
    const size_t at = paletteAt + 4 * i;  // B, G, R, reserved
    l.colours[i] = d[at + 2] | (d[at + 1] << 8) | (d[at] << 16) | kOpaque;
  }
  return l;
}

// Follows the runs and escapes; rows come bottom first. Pixels no run reaches keep 0.
class RunLengthDecoder {
 public:
  RunLengthDecoder(Bytes d, const Layout& l, std::vector<uint32_t>& pixels)
      : d_(d), l_(l), pixels_(pixels) {}

  void Decode() {
    size_t i = l_.dataAt;
    while (y_ < l_.height && i + 1 < l_.dataEnd) {
      const uint8_t count = d_[i], value = d_[i + 1];
      i += 2;
      if (count > 0) {
        for (int k = 0; k < count; ++k) Put(l_.bits == 8 ? value : Nibble(value, k));
      } else if (value == 0) {  // end of line
        x_ = 0;
        ++y_;
      } else if (value == 1) {  // end of bitmap
        return;
      } else if (value == 2) {  // move right and up
        if (i + 1 >= l_.dataEnd) return;
        x_ += d_[i];
        y_ += d_[i + 1];
        i += 2;
      } else if (!Literal(i, value)) {
        return;
      }
    }
  }

 private:
  static uint8_t Nibble(uint8_t pair, int k) { return k % 2 == 0 ? pair >> 4 : pair & 0x0F; }

  // `n` indexes stored as they are, padded to an even number of bytes.
  bool Literal(size_t& i, int n) {
    const size_t bytes = l_.bits == 8 ? n : (n + 1) / 2;
    if (i + bytes > l_.dataEnd) return false;
    for (int k = 0; k < n; ++k) Put(l_.bits == 8 ? d_[i + k] : Nibble(d_[i + k / 2], k));
    i += (bytes + 1) & ~size_t{1};
    return true;
  }

  void Put(uint8_t index) {
    if (x_ < l_.width && y_ < l_.height)
      pixels_[static_cast<size_t>(l_.height - 1 - y_) * l_.width + x_] = l_.colours[index];
    ++x_;
  }

  Bytes d_;
  const Layout& l_;
  std::vector<uint32_t>& pixels_;
  int64_t x_ = 0, y_ = 0;
};

}  // namespace

bool IsRunLengthBitmap(Bytes d) {
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  if (Le32(d, 14) < 40) return false;  // the oldest header has no compression field
  const uint32_t compression = Le32(d, 30), bits = Le16(d, 28);
  return (compression == kRunLength8 && bits == 8) || (compression == kRunLength4 && bits == 4);
}

std::optional<Picture> DecodeRunLengthBitmap(Bytes d, int64_t limitBytes) {
  if (!IsRunLengthBitmap(d)) return std::nullopt;
  const Layout l = LayoutOf(d);
  if (l.width <= 0 || l.height <= 0) return std::nullopt;
  if (l.width > limitBytes / 4 / l.height) return std::nullopt;
  auto pixels = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(l.width) * l.height, 0);
  RunLengthDecoder(d, l, *pixels).Decode();
  const bool skipped = std::any_of(pixels->begin(), pixels->end(), [](uint32_t p) { return p == 0; });
  Picture picture = Picture::Direct(l.width, l.height, reinterpret_cast<const uint8_t*>(pixels->data()),
                                    ptrdiff_t{l.width} * 4, pixels);
  picture.footprint = skipped;
  return picture;
}

}  // namespace picmap
