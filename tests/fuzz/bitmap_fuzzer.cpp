// The run-length BMP decoder and the check that a picture file is whole, on arbitrary bytes.
// Every pixel a decoded picture maps has a colour of the file's palette (or white, for an
// index beyond it); a decode is the same each time, so no pixel is left as memory held it.
#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "app/bmp_run_length.h"
#include "app/picture_completeness.h"
#include "fuzz/fuzz_support.h"

namespace picmap::fuzz {
namespace {

constexpr int64_t kLimitBytes = int64_t{1} << 20;  // small pictures: more runs a second

uint32_t Le32(std::span<const uint8_t> d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// The colours the palette gives: the entries between the header and the pixel data, no more
// than it declares (0: as many as the bits allow).
std::set<int32_t> PaletteColours(std::span<const uint8_t> d) {
  std::set<int32_t> colours{0xFFFFFF};
  const uint64_t from = 14 + uint64_t{Le32(d, 14)}, to = std::min<uint64_t>(Le32(d, 10), d.size());
  const uint64_t bits = d[28] | d[29] << 8, declared = Le32(d, 46);
  const uint64_t count = declared ? std::min(declared, uint64_t{1} << bits) : uint64_t{1} << bits;
  for (uint64_t i = 0, at = from; i < count && at + 4 <= to; ++i, at += 4)
    colours.insert(d[at + 2] | d[at + 1] << 8 | d[at] << 16);
  return colours;
}

void CheckPicture(std::span<const uint8_t> d, const Picture& p) {
  const std::set<int32_t> colours = PaletteColours(d);
  const Picture again = *DecodeRunLengthBitmap(d, kLimitBytes);
  Check(again.width == p.width && again.height == p.height && again.footprint == p.footprint,
        "a second decode gives another size or footprint");
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      Check(p.Inside(x, y) == again.Inside(x, y), "a pixel is inside in one decode only");
      if (!p.Inside(x, y)) continue;
      Check(p.At(x, y) == again.At(x, y), "a pixel decodes to two colours");
      Check(colours.count(p.At(x, y)) == 1, "a colour not in the palette: " + std::to_string(p.At(x, y)));
    }
}

}  // namespace
}  // namespace picmap::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picmap;
  const std::span<const uint8_t> bytes(data, size);
  (void)PictureDataIsWhole(bytes);
  if (!IsRunLengthBitmap(bytes)) return 0;
  if (const auto picture = DecodeRunLengthBitmap(bytes, fuzz::kLimitBytes)) fuzz::CheckPicture(bytes, *picture);
  return 0;
}
