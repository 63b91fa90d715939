"""Reads an exported PCX picture and compares it with the screenshot taken just after the
export: the picture must be 610 x 311 pixels, each in the colour that the screen showed at that
spot of the Graph window's canvas interior (from (18, 23) on: the window at (0, 0), its client
area 5 right and 22 down, the canvas 12 into it, one pixel of outline).

The picture is read by Pillow, or with --convert by ImageMagick's convert (Debian's, turned
into a PPM that Pillow only unpacks). Both take the colours from the 256-colour palette at the
file's end; without one, Pillow gives grey levels and convert refuses the file.

usage: pcx_compare.py [--convert] PICTURE.pcx SCREEN.png"""
import io
import subprocess
import sys

from PIL import Image

# The 16 colours the screen shows, index 0-15 (colour 6 is the VGA's brown on the screen).
SCREEN = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
          0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
# The picture's palette is the screen's but for colour 6, which the file lists as AA AA 00.
PICTURE = SCREEN[:6] + [0xAAAA00] + SCREEN[7:]
LEFT, TOP, WIDTH, HEIGHT = 18, 23, 610, 311


def read_picture(path, with_convert):
    if not with_convert:
        picture = Image.open(path)
        if picture.format != "PCX":
            raise ValueError(f"{path}: Pillow reads it as {picture.format}")
        return picture.convert("RGB")
    ppm = subprocess.run(["/usr/bin/convert", path, "ppm:-"], capture_output=True, check=False)
    if ppm.returncode != 0:
        raise ValueError(f"{path}: convert says {ppm.stderr.decode(errors='replace').strip()}")
    return Image.open(io.BytesIO(ppm.stdout)).convert("RGB")


def main(args):
    with_convert = args[0] == "--convert"
    pcx_path, png_path = args[1:3] if with_convert else args[0:2]
    try:
        picture = read_picture(pcx_path, with_convert)
    except ValueError as error:
        return str(error)
    if picture.size != (WIDTH, HEIGHT):
        return f"{pcx_path}: {picture.size}, expected {(WIDTH, HEIGHT)}"
    screen = Image.open(png_path).convert("RGB")
    wrong = []
    colours = set()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            r, g, b = screen.getpixel((LEFT + x, TOP + y))
            index = SCREEN.index(r << 16 | g << 8 | b)
            r, g, b = picture.getpixel((x, y))
            got = r << 16 | g << 8 | b
            colours.add(index)
            if got != PICTURE[index] and len(wrong) < 5:
                wrong.append(f"({x}, {y}): {got:06X}, screen colour {index} ({PICTURE[index]:06X})")
    if wrong:
        return f"{pcx_path} differs from the screen: " + "; ".join(wrong)
    reader = "convert" if with_convert else "Pillow"
    print(f"{pcx_path} ({reader}): {WIDTH} x {HEIGHT}, equal to the screen, colours {sorted(colours)}")
    return None


if __name__ == "__main__":
    problem = main(sys.argv[1:])
    if problem:
        print(problem, file=sys.stderr)
        sys.exit(1)
