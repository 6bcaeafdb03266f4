"""Writes the cut-down font as WOFF2 for the page: every glyph, name and
feature it has, without its hinting instructions, which browsers scaling
text for the screen have no use for. Less than half the size on the wire.
    woff2.py IN.ttf OUT.woff2
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Dated as the cut-down font is, not when this runs: the same bytes on every
# build.
font = TTFont(sys.argv[1], recalcTimestamp=False)
options = subset.Options()
options.flavor = "woff2"
options.hinting = False
options.name_IDs = ["*"]
options.name_languages = ["*"]
options.name_legacy = True
options.layout_features = ["*"]
options.notdef_outline = True
options.glyph_names = True
subsetter = subset.Subsetter(options)
subsetter.populate(glyphs=font.getGlyphOrder())
subsetter.subset(font)
font.recalcTimestamp = False
subset.save_font(font, sys.argv[2], options)
