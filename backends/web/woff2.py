"""Writes a TrueType font as WOFF2, about half its size on the wire.
    woff2.py IN.ttf OUT.woff2
"""
import sys

from fontTools.ttLib import TTFont

font = TTFont(sys.argv[1])
font.flavor = "woff2"
font.save(sys.argv[2])
