#!/usr/bin/env python3
"""Checks the screen comparison on small images: equal screens, differing pixels (report
and diff image), a larger capture compared inside the reference, a smaller one refused."""
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_image import read_png, write_png  # noqa: E402
from screen_compare import compare_screens  # noqa: E402

RED = (0xFF, 0x00, 0x00)


def screen(width, height, changed=()):
    """Rows of a test picture, with the pixels in `changed` (x, y) set to white."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes((255, 255, 255)) if (x, y) in changed else bytes((x * 16 % 256, y * 16 % 256, 0x40))
        rows.append(bytes(row))
    return rows


class ScreenCompareTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.reference = self.path("reference.png")
        self.diff = self.path("diff.png")
        write_png(self.reference, 8, 6, screen(8, 6))

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def compare(self, width, height, changed=()):
        capture = self.path("capture.png")
        write_png(capture, width, height, screen(width, height, changed))
        return compare_screens(capture, self.reference, self.diff)

    def test_equal_screens_pass_without_a_diff_image(self):
        self.assertEqual(self.compare(8, 6), [])
        self.assertFalse(os.path.exists(self.diff))

    def test_differing_pixels_are_reported_in_order_and_marked_red(self):
        problems = self.compare(8, 6, changed={(5, 1), (2, 4)})
        self.assertIn("2 pixel(s)", problems[0])
        self.assertEqual(problems[1], "pixel 5,1: captured ffffff, reference 501040")
        self.assertTrue(problems[2].startswith("pixel 2,4: "))
        diff = read_png(self.diff)
        self.assertEqual((diff.width, diff.height), (8, 6))
        self.assertEqual(diff.pixel(5, 1), RED)
        self.assertEqual(diff.pixel(2, 4), RED)
        self.assertNotEqual(diff.pixel(0, 0), RED)

    def test_report_lists_only_the_first_pixels_but_counts_all(self):
        changed = {(x, y) for x in range(8) for y in range(3)}
        problems = self.compare(8, 6, changed)
        self.assertIn("24 pixel(s)", problems[0])
        self.assertEqual(len(problems), 1 + 10)

    def test_larger_capture_is_compared_inside_the_reference(self):
        outside = {(x, y) for x in range(8, 12) for y in range(9)} | {(x, 8) for x in range(12)}
        self.assertEqual(self.compare(12, 9, outside), [])
        self.assertNotEqual(self.compare(12, 9, {(7, 5)}), [])

    def test_smaller_capture_fails_clearly(self):
        problems = self.compare(8, 5)
        self.assertEqual(len(problems), 1)
        self.assertIn("8 x 5, smaller than the 8 x 6 reference", problems[0])


if __name__ == "__main__":
    unittest.main()
