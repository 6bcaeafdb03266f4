#!/usr/bin/python3
"""The game at QT_SCALE_FACTOR=2: the client window is exactly twice 560 x 380
in device pixels, and what it shows is the 1x screen scaled up: the 2x
screenshot averaged over 2 x 2 blocks matches the 1x one outside the texts,
and every text sits in the same place."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from screens import TEXT_BOXES  # noqa: E402

# Room for a 1120 x 760 window and more.
SCREEN = "1600x1200x24"
SCALE = 2
# Qt draws the pictures at 2x by repeating each pixel (measured: every 2 x 2
# block outside the texts and buttons is of one colour, and equal to the 1x
# pixel), and a palette picture loses nothing on a 24-bit screen, so the
# averaged blocks match the 1x screen exactly: no tolerance is needed.
TOLERANCE = 0
# Texts are drawn afresh at each scale, not scaled; their ink must still start
# and end within this many 1x pixels of the 1x one.
TEXT_SLACK = 1
DARK = 160  # a pixel whose channels average below this is ink


def downscaled(picture, factor=SCALE):
    """The picture made factor times smaller by averaging factor x factor blocks."""
    width, height = picture.width // factor, picture.height // factor
    source, row_length = picture.pixels, picture.width * 3
    area, half = factor * factor, factor * factor // 2
    out = bytearray(width * height * 3)
    for y in range(height):
        rows = [(y * factor + dy) * row_length for dy in range(factor)]
        for x in range(width):
            for channel in range(3):
                total = 0
                for row in rows:
                    at = row + x * factor * 3 + channel
                    for dx in range(factor):
                        total += source[at + dx * 3]
                out[(y * width + x) * 3 + channel] = (total + half) // area
    return harness.RgbPicture(width, height, bytes(out))


def one_coloured_blocks(picture, masks, factor=SCALE):
    """(blocks of a single colour, blocks looked at) outside the masks, at 1x."""
    same = seen = 0
    for y in range(picture.height // factor):
        for x in range(picture.width // factor):
            if any(m[0] <= x < m[2] and m[1] <= y < m[3] for m in masks):
                continue
            seen += 1
            first = picture.pixel(x * factor, y * factor)
            if all(picture.pixel(x * factor + dx, y * factor + dy) == first
                   for dy in range(factor) for dx in range(factor)):
                same += 1
    return same, seen


def ink_box(picture, box, factor=1):
    """Bounding box (x0, y0, x1, y1), end exclusive, of the dark pixels inside
    box (given at 1x), in 1x pixels; None when there is no ink."""
    x0, y0, width, height = (v * factor for v in box)
    xs, ys = [], []
    for y in range(y0, min(picture.height, y0 + height)):
        for x in range(x0, min(picture.width, x0 + width)):
            if sum(picture.pixel(x, y)) < DARK * 3:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return (min(xs) / factor, min(ys) / factor, (max(xs) + 1) / factor, (max(ys) + 1) / factor)


class Screens:
    """The title screen and the screen after the title click, at one scale."""

    def __init__(self, scale):
        env = {"QT_SCALE_FACTOR": str(scale)} if scale != 1 else {}
        game = harness.Game(harness.ARGS.program, harness.ARGS.files, env=env)
        try:
            game.start()
            self.device_size = game.client_size()
            self.title = game.settled_screenshot()
            before = game.snapshot()
            game.click(100, 100)
            self.shot = game.wait_until("つぎへ after the title click",
                                        lambda s: [b.name for b in s.buttons] == ["つぎへ"])
            self.started = game.settled_screenshot()
            self.texts = game.texts()[1]
            self.title_shot = before
        finally:
            game.stop()
        if harness.ARGS.shots:
            self.started.save_png(os.path.join(harness.ARGS.shots, "started-at-%dx.png" % scale))


class AtScaleTwo(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.one = Screens(1)
        cls.two = Screens(SCALE)

    def test_client_window_is_1120_by_760_device_pixels(self):
        self.assertEqual(self.one.device_size, (560, 380))
        self.assertEqual(self.two.device_size, (1120, 760))
        self.assertEqual((self.two.started.width, self.two.started.height), (1120, 760))

    def test_both_scales_show_the_same_game(self):
        self.assertEqual(self.two.texts, self.one.texts)
        # The tree speaks in logical pixels at any scale.
        self.assertEqual([(c.role, c.name, c.box) for c in self.two.shot.labels + self.two.shot.buttons],
                         [(c.role, c.name, c.box) for c in self.one.shot.labels + self.one.shot.buttons])

    def test_title_screen_is_the_1x_one_scaled(self):
        compared, differing, largest, first = harness.compare_outside(
            downscaled(self.two.title), self.one.title, [], TOLERANCE)
        print("title: %d pixels compared, largest difference %d" % (compared, largest),
              flush=True)
        self.assertEqual(compared, 560 * 380)
        self.assertEqual(differing, 0, "first differing (x, y, 2x averaged, 1x): %r" % (first,))

    def text_masks(self):
        masks = list(TEXT_BOXES)
        for control in self.one.shot.labels + self.two.shot.labels:
            masks.append((control.x - 2, control.y - 2, control.x + control.width + 2,
                          control.y + control.height + 2))
        # The button's frame is drawn by the style at each scale, not scaled.
        for control in self.one.shot.buttons + self.two.shot.buttons:
            masks.append((control.x - 8, control.y - 8, control.x + control.width + 8,
                          control.y + control.height + 8))
        return masks

    def test_picture_after_the_title_click_is_the_1x_one_scaled(self):
        masks = self.text_masks()
        same, seen = one_coloured_blocks(self.two.started, masks)
        compared, differing, largest, first = harness.compare_outside(
            downscaled(self.two.started), self.one.started, masks, TOLERANCE)
        print("after the title click: %d pixels compared outside the texts, largest "
              "difference %d; 2x2 blocks of one colour: %d of %d"
              % (compared, largest, same, seen), flush=True)
        # Most of the window is picture, not text.
        self.assertGreater(compared, 560 * 380 // 2)
        # Each picture pixel is repeated into its 2 x 2 block, not smoothed.
        self.assertEqual(same, seen, "2x2 blocks of more than one colour outside the texts")
        self.assertEqual(differing, 0, "first differing (x, y, 2x averaged, 1x): %r" % (first,))

    def test_texts_sit_where_they_sit_at_1x(self):
        controls = self.one.shot.labels + self.one.shot.buttons
        self.assertEqual(len(controls), 7, controls)
        for control in controls:
            at_one = ink_box(self.one.started, control.box)
            at_two = ink_box(self.two.started, control.box, SCALE)
            print("%r: ink at 1x %s, at 2x %s" % (control.name, at_one, at_two), flush=True)
            self.assertIsNotNone(at_one, control)
            self.assertIsNotNone(at_two, control)
            for one, two in zip(at_one, at_two):
                self.assertLessEqual(abs(one - two), TEXT_SLACK,
                                     "%r: ink at 1x %s, at 2x %s" % (control.name, at_one, at_two))


if __name__ == "__main__":
    harness.main(screen=SCREEN)
