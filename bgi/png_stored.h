// A PNG encoder of our own that needs no compression library: the image data is one zlib
// stream of stored (uncompressed) deflate blocks. The files are larger than libpng's but every
// PNG reader takes them; the web build, which has no libpng, writes its screenshots with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An 8-bit RGB image of width x height pixels (rgb: rows top first, 3 bytes a pixel) as a whole
// PNG file: signature, IHDR, one IDAT, IEND. Every row has filter type 0 (none).
std::vector<uint8_t> png_stored_encode(const uint8_t* rgb, uint32_t width, uint32_t height);

// The checksums the format uses, exposed for the tests: CRC-32 (ISO 3309, as PNG's chunks and
// zlib's gzip use) and Adler-32 (zlib's stream trailer).
uint32_t png_crc32(const uint8_t* data, size_t n, uint32_t crc = 0);
uint32_t png_adler32(const uint8_t* data, size_t n, uint32_t adler = 1);
