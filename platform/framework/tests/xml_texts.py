#!/usr/bin/env python3
"""Reads a picture (SVG) with an XML parser (expat, through Python's
xml.etree) and prints the characters of each of its text elements, one
element a line, as hexadecimal code points ("41 9 5A"). Ends with status 1
and the parser's message when the picture is no well-formed XML 1.0.

Usage: xml_texts.py FILE.svg
"""
import sys
import xml.etree.ElementTree as ElementTree

try:
    root = ElementTree.parse(sys.argv[1]).getroot()
except ElementTree.ParseError as error:
    print("not XML:", error)
    sys.exit(1)
for element in root.iter():
    if element.tag.rsplit("}", 1)[-1] == "text":
        print(" ".join("%X" % ord(c) for c in "".join(element.itertext())))
