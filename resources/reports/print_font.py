#!/usr/bin/python3
"""Makes the receipt font: Vazirmatn under the family "Vazirmatn Print", whose character map also
names the joined letter forms (the Arabic presentation forms) by the glyphs the font's own
init/medi/fina substitutions choose, and which leaves out the alternates that no character names. A PDF's text layer maps each printed glyph back to a letter
through this map, so text copied or extracted from a receipt is the text that was printed.

usage: print_font.py <Vazirmatn-*.ttf> <output.ttf>
"""
import sys
import unicodedata

from fontTools.ttLib import TTFont

FORMS = {"<initial>": "init", "<medial>": "medi", "<final>": "fina", "<isolated>": "isol"}
# The joining and the required ligatures stay; stylistic and contextual alternates would print
# glyphs that no character names, and those drop out of the text layer.
KEEP = {"ccmp", "locl", "init", "medi", "fina", "isol", "rlig", "mark", "mkmk"}


def single_substitutions(font, feature):
    """glyph -> glyph for the single substitutions of one GSUB feature (any script)."""
    out = {}
    gsub = font["GSUB"].table
    for rec in gsub.FeatureList.FeatureRecord:
        if rec.FeatureTag != feature:
            continue
        for index in rec.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if lookup.LookupType == 7:
                    sub = sub.ExtSubTable
                mapping = getattr(sub, "mapping", None)
                if mapping:
                    for a, b in mapping.items():
                        out.setdefault(a, b)
    return out


def main(src, dst):
    font = TTFont(src)
    cmap = font.getBestCmap()
    subs = {tag: single_substitutions(font, tag) for tag in FORMS.values()}
    added = {}
    for cp in list(range(0xFB50, 0xFE00)) + list(range(0xFE70, 0xFF00)):
        if cp in cmap:
            continue
        decomposition = unicodedata.decomposition(chr(cp)).split()
        if len(decomposition) != 2 or decomposition[0] not in FORMS:
            continue
        base = int(decomposition[1], 16)
        if base not in cmap:
            continue
        glyph = cmap[base]
        form = FORMS[decomposition[0]]
        if form != "isol":
            glyph = subs[form].get(glyph)
        if glyph:
            added[cp] = glyph
    for rec in font["GSUB"].table.FeatureList.FeatureRecord:
        if rec.FeatureTag not in KEEP:
            rec.FeatureTag = "zoff"
            rec.Feature.FeatureParams = None
            rec.Feature.LookupListIndex = []
            rec.Feature.LookupCount = 0
    for table in font["cmap"].tables:
        if table.isUnicode() and table.format in (4, 12):
            table.cmap.update(added)
    for rec in font["name"].names:
        if rec.nameID in (1, 16):
            rec.string = "Vazirmatn Print"
        elif rec.nameID in (4,):
            rec.string = "Vazirmatn Print " + str(rec.toUnicode()).split()[-1]
        elif rec.nameID == 6:
            rec.string = "VazirmatnPrint-" + str(rec.toUnicode()).split("-")[-1]
    font.save(dst)
    print(f"{dst}: {len(added)} letter forms named")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
