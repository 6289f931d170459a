#!/usr/bin/python3
"""Independent check of a book saved into QUIR_A with its fonts embedded.

embedded_save_check.py --reader xda_reader.py --zemtool ZEMTOOL SOURCE SAVED SCRATCH

The saved book is read with the package reader beside xda_reader.py, its
model with `zemtool dump-model` and its clusters with `zemtool cluster-dump`:
every Font has an embedded font cluster of its own; each cluster's code map
holds every character the font's text units show; each subset glyph has the
outline of the installed face it was cut from (fontTools, the face found by
the subset's family name through fc-match); each subset passes ots-sanitize
once its code map is added as a cmap; and the saved book's pages draw as the
source's do (blurred pictures, see `similarity`). Prints one "FAIL ..." line per fault and exits 1 when there is one.
"""
import argparse
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))


def run(command):
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(command), result.stderr.decode(errors="replace")[-400:]))
    return result.stdout


def model(zemtool, book, glyphs=None):
    """Font ID -> cluster ID, cluster ID -> item path, font ID -> the text its units show;
    with `glyphs`, font ID -> the glyph indices its units draw by, in order, go there."""
    fonts, clusters, texts = {}, {}, {}
    font = cluster = unit_font = None
    for line in run([zemtool, "dump-model", book]).decode().splitlines():
        fields = line.split("\t")
        if len(fields) < 4:
            continue
        path, name, value = fields[0], fields[1], fields[3]
        if path.endswith("/Fonts/Font") and name == "@ID":
            font = int(value)
            fonts[font] = None
        elif path.endswith("/FontFileEx") and name == "@BaseRef":
            fonts[font] = int(value)
        elif path.endswith("/EmbeddedFontCluster") and name == "@ID":
            cluster = int(value)
        elif path.endswith("/EmbeddedFontCluster") and name == "@BaseLoc":
            clusters[cluster] = value
        elif path.endswith("/Texts/Text") and name == "@Font":
            unit_font = int(value)
        elif path.endswith("/Texts/Text/TextCode") and name == "#text":
            texts.setdefault(unit_font, set()).update(ord(c) for c in value)
        elif glyphs is not None and path.endswith("/Texts/Text/CGTransform/Glyphs") and name == "#text":
            glyphs.setdefault(unit_font, []).extend(int(v) for v in value.strip("[] ").split())
    return fonts, clusters, texts


def cluster_entries(zemtool, data, scratch, name):
    """(font file, [(code, glyph)]) of each entry of a cluster's bytes."""
    folder = os.path.join(scratch, name)
    os.makedirs(folder, exist_ok=True)
    stream = os.path.join(folder, "cluster.efc")
    with open(stream, "wb") as f:
        f.write(data)
    maps = {}
    for line in run([zemtool, "cluster-dump", stream, folder]).decode().splitlines():
        fields = line.split()
        if fields and fields[0] == "MAP":
            pairs = [tuple(int(v) for v in pair.split("=")) for pair in fields[4].split(",")] if len(fields) > 4 else []
            maps[int(fields[1])] = pairs
    return [(os.path.join(folder, "font%d.bin" % index), pairs) for index, pairs in sorted(maps.items())]


def installed_face(subset):
    family = TTFont(subset)["name"].getDebugName(1)
    found = run(["fc-match", "-f", "%{file}\t%{index}", family]).decode().split("\t")
    return found[0], int(found[1] or 0)


def similarity(first, second):
    """1 - RMSE of the two pictures blurred by two pixels: the same ink in the
    same places, whatever the text path's hinting does to single pixels."""
    blurred = []
    for picture in (first, second):
        blurred.append(picture + ".blur.png")
        run(["convert", picture, "-blur", "0x2", blurred[-1]])
    result = subprocess.run(["compare", "-metric", "RMSE", blurred[0], blurred[1], "null:"], capture_output=True,
                            text=True)
    normalised = result.stderr.split("(")[-1].rstrip(")\n ")
    return 1.0 - float(normalised)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("source")
    parser.add_argument("saved")
    parser.add_argument("scratch")
    args = parser.parse_args(argv[1:])
    sys.path.insert(0, os.path.dirname(os.path.abspath(args.reader)))
    import quir_items

    faults = []
    items = quir_items.live_items(args.saved)
    glyphs, source_glyphs = {}, {}
    fonts, clusters, texts = model(args.zemtool, args.saved, glyphs)
    model(args.zemtool, args.source, source_glyphs)
    if not fonts:
        faults.append("the saved book has no font")
    if any(cluster is None for cluster in fonts.values()):
        faults.append("fonts without an embedded font: %s" % sorted(f for f, c in fonts.items() if c is None))
    if len(set(fonts.values())) != len(fonts):
        faults.append("fonts share a cluster: %s" % fonts)
    for font, cluster in sorted(fonts.items()):
        item = clusters.get(cluster)
        if item is not None and not item.startswith("/"):
            # Written relative to its part's folder of files: the one item
            # whose path ends with it.
            found = [name for name in items if name.endswith("/" + item)]
            item = found[0] if len(found) == 1 else item
        if item is None or item not in items:
            faults.append("font %d: cluster %s has no item (%s)" % (font, cluster, item))
            continue
        entries = cluster_entries(args.zemtool, quir_items.undo_outer(item, items[item])[0], args.scratch,
                                  "cluster%d" % cluster)
        if len(entries) != 1:
            faults.append("cluster %d holds %d entries" % (cluster, len(entries)))
            continue
        subset, pairs = entries[0]
        codes = {code for code, _ in pairs}
        lacking = sorted(texts.get(font, set()) - codes)
        if lacking:
            faults.append("font %d: characters not in its cluster: %s" % (font, [chr(c) for c in lacking]))
        source, index = installed_face(subset)
        checked = run([sys.executable, os.path.join(HERE, "embed_check.py"), source, str(index), subset] +
                      ["c:%d:%d" % pair for pair in pairs]).decode()
        if "mismatch" in checked or "checked %d" % len(pairs) not in checked:
            faults.append("font %d: outlines differ from %s: %s" % (font, source, checked.strip()[-300:]))
        # Text drawn by glyph index: each index written names the glyph the source's did.
        drawn = list(zip(source_glyphs.get(font, []), glyphs.get(font, [])))
        if len(source_glyphs.get(font, [])) != len(glyphs.get(font, [])):
            faults.append("font %d: %d glyph indices written for %d" %
                          (font, len(glyphs.get(font, [])), len(source_glyphs.get(font, []))))
        elif drawn:
            checked = run([sys.executable, os.path.join(HERE, "embed_check.py"), source, str(index), subset] +
                          ["g:%d:%d" % pair for pair in drawn if pair[0] != 0]).decode()
            if "mismatch" in checked or "checked %d" % sum(1 for p in drawn if p[0] != 0) not in checked:
                faults.append("font %d: glyphs drawn by index differ: %s" % (font, checked.strip()[-300:]))
        with_cmap = subset + ".cmap.ttf"
        run([sys.executable, os.path.join(HERE, "embed_check.py"), "--cmap", subset, with_cmap] +
            ["%d:%d" % pair for pair in pairs])
        sanitized = subprocess.run(["ots-sanitize", with_cmap, with_cmap + ".out"], capture_output=True, text=True)
        if sanitized.returncode != 0:
            faults.append("font %d: ots-sanitize: %s" % (font, (sanitized.stdout + sanitized.stderr)[-300:]))
    # Text in a Font with an embedded face and in one drawn from the installed
    # face takes different paths to the device (the glyphs themselves are
    # equal: the outlines above), which moves single pixels of the strokes.
    for book, png in ((args.source, "source.png"), (args.saved, "saved.png")):
        run([args.zemtool, "render", book, "--page", "1", "--dpi", "100", "--out", os.path.join(args.scratch, png)])
    score = similarity(os.path.join(args.scratch, "source.png"), os.path.join(args.scratch, "saved.png"))
    if score < 0.99:
        faults.append("page 1 draws differently (similarity %.4f)" % score)
    for fault in faults:
        print("FAIL", fault)
    print("%d fonts, %d faults" % (len(fonts), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
