"""Describes a PNG file for the writer's tests, read independently of libpng:
the header, palette and transparency chunks straight from the file, how the
image data was compressed and filtered, and the pixels as Pillow decodes them.
"""
import struct
import sys
import zlib

from PIL import Image


def chunks(data):
    at = 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        yield data[at + 4:at + 8].decode("ascii"), data[at + 8:at + 8 + length]
        at += 12 + length


def main(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    idat = b""
    width = height = channels = 0
    for kind, body in chunks(data):
        if kind == "IHDR":
            width, height, depth, color_type = struct.unpack(">IIBB", body[:10])
            channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
            print("IHDR", width, height, depth, color_type)
        elif kind in ("PLTE", "tRNS"):
            print(kind, body.hex())
        elif kind == "IDAT":
            idat += body
    # zlib's FLEVEL (0 fastest .. 3 best) and the first deflate block's type.
    print("ZLIB", idat[1] >> 6, (idat[2] >> 1) & 3)
    raw = zlib.decompress(idat)
    stride = 1 + width * channels
    print("FILTERS", " ".join(sorted({str(raw[i * stride]) for i in range(height)})))
    image = Image.open(path)
    image.load()
    print("PIXELS", image.mode, image.tobytes().hex())


main(sys.argv[1])
