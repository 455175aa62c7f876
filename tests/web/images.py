"""Images for the page's tests, made here: PNG (8-bit RGB, optionally with the pixel's shape in a
pHYs chunk) and BMP (24-bit), of the same pixels, and a photograph-like picture."""

import math
import struct
import zlib


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(rows, phys=None):
    """rows: [[(r, g, b)]]; phys: (pixels a unit across, down) or None."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    chunks = [_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))]
    if phys:
        chunks.append(_chunk(b"pHYs", struct.pack(">IIB", *phys, 0)))
    chunks += [_chunk(b"IDAT", zlib.compress(raw, 9)), _chunk(b"IEND", b"")]
    return b"\x89PNG\r\n\x1a\n" + b"".join(chunks)


def bmp(rows):
    """The same pixels as a 24-bit BMP, bottom row first, each row padded to 4 bytes."""
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) // 4 * 4
    pixels = b"".join(bytes(v for r, g, b in row for v in (b, g, r)).ljust(stride, b"\0")
                      for row in reversed(rows))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(pixels), 0, 0, 14 + len(header)) + header + pixels


def photograph(width, height):
    """Shading, a lit ball, hard edges and grain in colour: every way to two colours has work."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            u, v = x / width, y / height
            shade = 128 + 90 * math.sin(u * 9) * math.cos(v * 7)
            if (u - 0.6) ** 2 + (v - 0.45) ** 2 < 0.05:
                shade = 235 - 300 * ((u - 0.6) + (v - 0.45))
            if v > 0.8:
                shade = 30 + 200 * u
            shade += ((y * width + x) * 2654435761 % 2 ** 32 >> 27) - 16
            level = max(0, min(255, round(shade)))
            row.append((level, max(0, min(255, level + 20 - round(40 * u))), max(0, level - 30)))
        rows.append(row)
    return rows
