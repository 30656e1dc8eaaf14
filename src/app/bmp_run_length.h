// Run-length BMP pictures (8 and 4 bits a pixel), decoded here: Qt's decoder leaves the pixels
// such data skips (a delta move, a line or the bitmap ended early) as whatever memory held, so
// the same file gave another map at each conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "app/picture.h"

namespace picmap {

// Whether the data is a BMP whose pixels are run-length coded.
bool IsRunLengthBitmap(std::span<const uint8_t> data);

// The picture, its colours as the palette gives them. Pixels the data skips lie outside its
// footprint and are never mapped. std::nullopt when the data is not such a bitmap, is stored
// top down (which run-length data cannot be) or would take more than `limitBytes`.
std::optional<Picture> DecodeRunLengthBitmap(std::span<const uint8_t> data, int64_t limitBytes);

}  // namespace picmap
