"""Walks the kernel's grammars (`zemtool grammar-dump`) and the schema
description the binary schema files are made from (base/schema/quir-schema.txt,
read with its own parser make_bsg.py) for every subset and version that both
describe, and reports every element path and attribute that one side has and
the other has not, apart from the differences listed in KNOWN.

usage: grammar_schema_check.py --zemtool ZEMTOOL --schema QUIR_SCHEMA_TXT [--list]
"""
import argparse
import os
import subprocess
import sys

# What the kernel reads and the builder never writes (the description lists
# only what a writer produces), and the builder's forms the kernel accepts
# under another shape. Paths are matched as prefixes.
KNOWN_KERNEL_ONLY = [
    # The builder writes a path as AbbreviatedData from 1.1 on, and no Arc in QUIR_A.
    "Path/Start", "Path/Current", "Path/Line", "Path/QuadraticBezier", "Path/CubicBezier", "Path/Arc",
    "Path/Close", "Path/Rect", "Path/Ellipse", "Arc/@EndPoint", "Arc/@EllipseSize", "Arc/@RotationAngle",
    "Arc/@LargeArc", "Arc/@SweepDirection", "Ellipse/@Eccentricity", "Ellipse/@Angle",
    # Items the builder never writes.
    "Row/@RowNum",
    "TextCode/@UnderLine", "TextCode/@DeleteLine",
]
KNOWN_SCHEMA_ONLY = [
]


class Fault(Exception):
    pass


def load_parser(path):
    """The description's parser, make_bsg.py beside it, without its command."""
    source_path = os.path.join(os.path.dirname(path), "make_bsg.py")
    with open(source_path, encoding="utf-8") as f:
        source = f.read()
    source = source.rstrip()
    if source.endswith("\nmain()"):
        source = source[: -len("main()")]
    module = types_module("make_bsg")
    exec(compile(source, source_path, "exec"), module.__dict__)
    return module


def types_module(name):
    import types
    return types.ModuleType(name)


def schema_paths(module, types, roots, subset, version):
    paths = set()

    def content(items):
        for item in items:
            if not item.condition.holds(subset, version):
                continue
            if isinstance(item, module.Group):
                yield from content(item.items)
            else:
                yield item

    def walk(type_name, path, open_types):
        paths.add(path)
        t = types[type_name]
        for a in t.attributes:
            if a.condition.holds(subset, version):
                paths.add(path + "/@" + a.name)
        for child in content(t.items):
            if type_name in open_types:
                paths.add(path + "/" + child.name)
            else:
                walk(child.type_name, path + "/" + child.name, open_types | {type_name})

    for name, type_name, condition in roots:
        if condition.holds(subset, version):
            walk(type_name, "/" + name, frozenset())
    return paths


def kernel_paths(zemtool, version, subset):
    run = subprocess.run([zemtool, "grammar-dump", version, subset], capture_output=True, text=True)
    if run.returncode != 0:
        raise Fault("zemtool grammar-dump %s %s: %s" % (version, subset, run.stderr.strip()))
    return {line.split("\t")[0] for line in run.stdout.splitlines() if line}


def edges(paths):
    """Each item as "parent/child" or "element/@attribute": the grammars
    nest differently (the kernel's page blocks, page sets and outline
    entries nest themselves), so items are compared by their parent."""
    out = set()
    for path in paths:
        parts = path.split("/")[1:]
        out.add("/".join(parts[-2:]) if len(parts) > 1 else parts[0])
    return out


def known(path, prefixes):
    return any(path == p or path.startswith(p + "/") for p in prefixes)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--list", action="store_true", help="print every difference, known or not")
    args = parser.parse_args(argv[1:])
    module = load_parser(args.schema)
    types, roots = module.parse(args.schema)
    faults = []
    for subset in ("A", "M", "Full"):
        for version in ("1.0", "1.1", "1.2"):
            kernel = kernel_paths(args.zemtool, version, subset)
            schema = schema_paths(module, types, roots, subset, version)
            # Only parts that both sides describe are compared.
            described = {p.split("/")[1] for p in schema}
            kernel = edges({p for p in kernel if p.split("/")[1] in described})
            schema = edges(schema)
            for path in sorted(kernel - schema):
                if args.list or not known(path, KNOWN_KERNEL_ONLY):
                    faults.append("%s %s: the kernel reads %s, the description lacks it" % (subset, version, path))
            for path in sorted(schema - kernel):
                if args.list or not known(path, KNOWN_SCHEMA_ONLY):
                    faults.append("%s %s: the description has %s, the kernel does not read it" % (subset, version, path))
    if faults:
        print("\n".join(faults))
        return 1
    print("OK: the grammars and the description agree")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Fault as error:
        print("FAIL:", error)
        sys.exit(1)
