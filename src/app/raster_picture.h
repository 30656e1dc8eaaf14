// Pictures in any raster format GDAL reads (GeoTIFF, JPEG 2000, PNM, ...), decoded into the
// same R, G, B, X buffer as the pictures Qt reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/picture.h"

namespace picmap {

// Whether the file's first bytes are those of a BMP, GIF, PNG or JPEG file, the formats the
// window has always read through Qt.
bool IsQtPictureFile(const std::u16string& path);

// A path into one of GDAL's virtual file systems (/vsizip/, /vsicurl/, ...).
bool IsGdalVirtualPath(const std::u16string& path);

// Copies a BMP, GIF, PNG or JPEG inside one of GDAL's virtual file systems to the file `local`,
// so that it is checked and decoded as one on disk is. False (nothing to read from `local`)
// when the virtual file holds another kind of picture, cannot be read, is larger than
// `limitBytes`, or is the standard input, which is GDAL's to read.
bool CopyVirtualQtPicture(const std::u16string& path, const std::string& local, int64_t limitBytes);

// Decodes a raster of one (grey or paletted), two (grey and alpha), three (RGB) or four (RGBA)
// bands of bytes. Palette and RGB colours are kept exactly; where the raster has a mask
// (alpha, no-data value, mask band) the picture gets a footprint. std::nullopt when GDAL
// cannot read it, its bands are not bytes, or it is larger than `limitBytes`; `problem` then
// says why.
std::optional<Picture> LoadRasterPicture(const std::u16string& path, int64_t limitBytes,
                                         std::u16string* problem = nullptr);

}  // namespace picmap
