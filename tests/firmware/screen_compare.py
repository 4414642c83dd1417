#!/usr/bin/env python3
"""Compares a screen capture with a reference PNG pixel for pixel (red, green, blue) inside
the reference's size. A larger capture is cropped to it (its top-left corner); a smaller one
fails. On a mismatch the first differing pixels are reported and a diff image is written:
equal pixels dimmed, differing ones red."""
import argparse
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from png_image import read_png, write_png  # noqa: E402

REPORTED_PIXELS = 10


def _rgb_planes(image, y, width):
    """The red, green and blue bytes of the first `width` pixels of row y."""
    row = image.rows[y][:width * image.channels]
    c = image.channels
    return row[0::c], row[1::c], row[2::c]


def _write_diff(path, capture, differing, width, height):
    rows = []
    for y in range(height):
        red, green, blue = _rgb_planes(capture, y, width)
        bad = differing.get(y, ())
        out = bytearray(width * 3)
        for x in range(width):
            if x in bad:
                out[x * 3:x * 3 + 3] = b"\xff\x00\x00"
            else:
                grey = (red[x] + green[x] + blue[x]) // 6 + 64  # dimmed, so that red stands out
                out[x * 3:x * 3 + 3] = bytes((grey, grey, grey))
        rows.append(bytes(out))
    write_png(path, width, height, rows)


def compare_screens(capture_path, reference_path, diff_path):
    """The problems found (an empty list when the screens are equal)."""
    capture, reference = read_png(capture_path), read_png(reference_path)
    width, height = reference.width, reference.height
    if capture.width < width or capture.height < height:
        return [f"capture {capture_path} is {capture.width} x {capture.height}, smaller than the "
                f"{width} x {height} reference {reference_path}"]
    notes = []
    if (capture.width, capture.height) != (width, height):
        notes.append(f"note: capture is {capture.width} x {capture.height}; compared inside {width} x {height}")
    differing, count, first = {}, 0, []
    for y in range(height):
        seen, want = _rgb_planes(capture, y, width), _rgb_planes(reference, y, width)
        if seen == want:
            continue
        for x in range(width):
            got = (seen[0][x], seen[1][x], seen[2][x])
            expected = (want[0][x], want[1][x], want[2][x])
            if got != expected:
                differing.setdefault(y, set()).add(x)
                count += 1
                if len(first) < REPORTED_PIXELS:
                    first.append(f"pixel {x},{y}: captured {bytes(got).hex()}, reference {bytes(expected).hex()}")
    for note in notes:
        print(note)
    if not count:
        print(f"screen equals the reference: {capture_path} == {reference_path} ({width} x {height})")
        return []
    _write_diff(diff_path, capture, differing, width, height)
    return [f"{count} pixel(s) of {capture_path} differ from {reference_path}; diff image {diff_path}"] + first


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("capture")
    parser.add_argument("reference")
    parser.add_argument("--diff", required=True, help="where the diff image goes on a mismatch")
    args = parser.parse_args()
    problems = compare_screens(args.capture, args.reference, args.diff)
    for p in problems:
        print("FAIL", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
