"""Reads the screen that `xwd -root -silent` wrote under the tests' Xvfb:
XWD of a 24-bit TrueColor screen, its header fields big-endian; pixels of
bits_per_pixel / 8 bytes, least significant first (blue, green, red) as the
server's byte order 0 says."""

import struct


def load(path):
    """A function giving the (red, green, blue) of screen pixel (x, y)."""
    data = open(path, "rb").read()
    head = struct.unpack(">25I", data[:100])
    header_size, byte_order, bpp, line, colours = head[0], head[7], head[11], head[12], head[19]
    pixels = header_size + colours * 12
    step = bpp // 8

    def rgb(px, py):
        o = pixels + py * line + px * step
        b, g, r = data[o:o + 3] if byte_order == 0 else data[o + step - 3:o + step][::-1]
        return (r, g, b)

    return rgb
