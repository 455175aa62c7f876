#include "image_to_picture/image_to_picture.hpp"

namespace {

uint32_t big_endian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool is_type(const uint8_t* p, const char* type) {
    return p[0] == uint8_t(type[0]) && p[1] == uint8_t(type[1]) && p[2] == uint8_t(type[2]) &&
           p[3] == uint8_t(type[3]);
}

uint32_t greatest_common_divisor(uint32_t a, uint32_t b) {
    while (b != 0) {
        const uint32_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

}  // namespace

// CRC-32 of the reflected polynomial 0xEDB88320, bit by bit, since a pHYs chunk is all it is run
// over.
uint32_t png_chunk_crc(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

bool pixel_aspect_of_density(uint32_t across, uint32_t down, pixel_aspect* shape) {
    if (across == 0 || down == 0) return false;
    // The more pixels a unit across, the narrower each one.
    const uint32_t common = greatest_common_divisor(across, down);
    *shape = {down / common, across / common};
    return true;
}

bool png_pixel_aspect(const uint8_t* file, size_t size, pixel_aspect* shape) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8) return false;
    for (int i = 0; i < 8; ++i)
        if (file[i] != signature[i]) return false;
    // Each chunk: its data's length, its type, the data and a CRC of type and data. libpng takes
    // the first good pHYs and ignores any after the image data begins; a chunk whose length
    // is beyond 2^31 - 1 ends its reading, as it ends the walk here.
    uint64_t at = 8;
    while (at + 8 <= size) {
        const uint8_t* chunk = file + at;
        const uint32_t length = big_endian(chunk);
        if (length > 0x7FFFFFFFu || is_type(chunk + 4, "IDAT") || is_type(chunk + 4, "IEND")) return false;
        const uint64_t end = at + 12 + length;
        if (is_type(chunk + 4, "pHYs") && length == 9 && end <= size &&
            png_chunk_crc(chunk + 4, 4 + 9) == big_endian(chunk + 8 + 9))
            return pixel_aspect_of_density(big_endian(chunk + 8), big_endian(chunk + 12), shape);
        at = end;
    }
    return false;
}
