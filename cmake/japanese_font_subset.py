#!/usr/bin/env python3
"""Cuts the Japanese face down for the browser build: kana, CJK punctuation, full-width forms and the
2,965 kanji of JIS X 0208 level 1 (everyday text), about a fifth of the face's download. Characters
left out are drawn as the missing-character box, as on a system without the face.

usage: japanese_font_subset.py FONT.ttf OUT.ttf
"""
import sys

from fontTools import subset


def level1_kanji():
    chars = []
    for cp in range(0x4E00, 0xA000):
        try:
            b = chr(cp).encode("euc_jp")
        except UnicodeEncodeError:
            continue
        if len(b) == 2 and 16 <= b[0] - 0xA0 <= 47:  # rows 16-47 are level 1
            chars.append(cp)
    return chars


def main(src, out):
    ranges = [(0x20, 0x7E), (0xA0, 0xFF), (0x2000, 0x206F), (0x2190, 0x21FF), (0x25A0, 0x25FF),
              (0x3000, 0x30FF), (0xFF00, 0xFFEF)]
    unicodes = [cp for lo, hi in ranges for cp in range(lo, hi + 1)] + level1_kanji()
    options = subset.Options()
    options.hinting = False
    options.desubroutinize = True
    options.drop_tables += ["FFTM"]
    font = subset.load_font(src, options)
    s = subset.Subsetter(options)
    s.populate(unicodes=unicodes)
    s.subset(font)
    subset.save_font(font, out, options)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
