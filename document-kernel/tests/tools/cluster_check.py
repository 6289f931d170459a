"""Checks the kernel's cluster readers on the books of the example program.
For every "!EFC" item: `zemtool cluster-dump` gives the font programs and
glyph pairs that the independent reader (cluster_reader.py) reads, every font
opens in FreeType (fc-scan) and in `ttx -l`, and the cluster read and written
again is byte for byte the item. For every "!IFC" item: every image taken out
has the pixels the independent reader decodes.

usage: cluster_check.py --example PROGRAM --reader XDA_READER --zemtool ZEMTOOL [--pages N]
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile


class Fault(Exception):
    pass


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise Fault("%s: %s%s" % (" ".join(command[:2]), result.stdout[-500:], result.stderr[-500:]))
    return result.stdout


def independent(cluster_reader, path):
    return run([sys.executable, cluster_reader, path]).splitlines()


OPENED = set()


def check_fonts(args, cluster_reader, name, path, scratch):
    out = os.path.join(scratch, "fonts")
    os.makedirs(out, exist_ok=True)
    rewritten = os.path.join(scratch, "rewritten.efc")
    mine = run([args.zemtool, "cluster-dump", path, out, rewritten]).splitlines()
    theirs = independent(cluster_reader, path)
    expected = []
    for line in theirs:
        words = line.split()
        if words[0] == "MAP":
            width = int(words[3])
            pairs = []
            for pair in (words[4].split(",") if len(words) > 4 else []):
                key, value = (int(v) for v in pair.split("="))
                pairs.append((key & 0xFFFFFFFF, value & (0xFFFF if width == 2 else 0xFFFFFFFF)))
            pairs.sort(key=lambda p: p[0])
            text = ",".join("%d=%d" % p for p in pairs)
            expected.append(" ".join(words[:4] + ([text] if text else [])))
        else:
            expected.append(line)
    got = []
    for line in mine:
        words = line.split()
        if words[0] == "FONT":
            with open(os.path.join(out, "font%s.bin" % words[1]), "rb") as f:
                font = f.read()
            digest = hashlib.sha256(font).hexdigest()
            got.append("%s %s" % (line, digest))
            font_path = os.path.join(out, "font%s.bin" % words[1])
            if digest not in OPENED:  # each distinct font program once
                OPENED.add(digest)
                run(["fc-scan", "--format", "%{family}\n", font_path])
                if shutil.which("ttx"):
                    run(["ttx", "-l", font_path])
        else:
            got.append(line.rstrip())
    if got != expected:
        raise Fault("%s: the kernel reads %r, the independent reader %r" % (name, got[:4], expected[:4]))
    run(["cmp", path, rewritten])
    return sum(1 for line in got if line.startswith("FONT"))


def check_images(args, cluster_reader, name, path, scratch):
    out = os.path.join(scratch, "images")
    os.makedirs(out, exist_ok=True)
    mine = run([args.zemtool, "cluster-dump", path, out]).splitlines()
    got = []
    for line in mine:
        number = line.split()[1]
        with open(os.path.join(out, "image%s.raw" % number), "rb") as f:
            got.append("%s %s" % (line, hashlib.sha256(f.read()).hexdigest()))
    expected = [line for line in independent(cluster_reader, path) if line.startswith("IMAGE")]
    if sorted(got) != sorted(expected):
        raise Fault("%s: the kernel reads %r, the independent reader %r" % (name, got[:3], expected[:3]))
    return len(got)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--example", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("--pages", type=int, default=3)
    args = parser.parse_args(argv[1:])
    folder = os.path.dirname(os.path.abspath(args.reader))
    sys.path.insert(0, folder)
    import quir_items as quir
    cluster_reader = os.path.join(folder, "cluster_reader.py")
    counts = {"fonts": 0, "images": 0}
    with tempfile.TemporaryDirectory() as books:
        run_example = subprocess.run([args.example, books, str(args.pages)], capture_output=True, text=True)
        if run_example.returncode != 0:
            raise Fault("the example failed: %s" % run_example.stderr)
        saved = [line.split() for line in run_example.stdout.splitlines() if line.startswith("SAVED ")]
        for _, subset, version, mode, code, path in saved:
            if int(code) != 0:
                continue
            items = quir.live_items(path)
            for name in sorted(items):
                content, binary = quir.undo_outer(name, items[name])
                if binary or content[:4] not in (b"!EFC", b"!IFC"):
                    continue
                with tempfile.TemporaryDirectory() as scratch:
                    item = os.path.join(scratch, "item")
                    with open(item, "wb") as f:
                        f.write(content)
                    if content[:4] == b"!EFC":
                        counts["fonts"] += check_fonts(args, cluster_reader, name, item, scratch)
                    else:
                        counts["images"] += check_images(args, cluster_reader, name, item, scratch)
    if counts["fonts"] == 0 or counts["images"] == 0:
        raise Fault("the books hold no embedded fonts or no cluster images: %r" % counts)
    print("OK %d fonts, %d images" % (counts["fonts"], counts["images"]))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Fault as error:
        print("FAIL:", error)
        sys.exit(1)
