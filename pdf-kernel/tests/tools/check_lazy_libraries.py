#!/usr/bin/env python3
"""Checks the shared kernel's libraries loaded on first use: none of the
libraries of the list is among the kernel's NEEDED entries (readelf -d), so
every function the kernel calls there is in the list; each listed name is a
function its library exports (nm -D); and a host runs through the stubs: a
page of text and a rule printed by hul_pdf to a spool file (FreeType,
fontconfig, cairo, pixman on first use) renders with Ghostscript, and a
process that calls none of them (an unknown command) never opens them.

usage: check_lazy_libraries.py KERNEL.so LIST HUL_PDF"""
import os
import re
import subprocess
import sys
import tempfile

import pikepdf


def read_list(path):
    libraries = {}
    current = None
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = re.match(r"^\[(.+)\]$", line)
            if m:
                current = m.group(1)
                libraries[current] = []
            else:
                libraries[current].append(line)
    return libraries


def exported_functions(soname):
    path = os.path.join("/lib/x86_64-linux-gnu", soname)
    out = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    names = set()
    for row in out.splitlines():
        parts = row.split()
        if len(parts) == 3 and parts[1] in ("T", "i", "W"):
            names.add(parts[2].split("@")[0])
    return names


def opened_libraries(command, env):
    """The shared objects a run maps (the dynamic loader's file notes)."""
    env = dict(env, LD_DEBUG="files")
    r = subprocess.run(command, capture_output=True, text=True, env=env, timeout=300)
    return set(re.findall(r"file=(\S+?)\s+\[", r.stderr)), r


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    kernel, list_path, hul_pdf = sys.argv[1:]
    failures = []
    libraries = read_list(list_path)
    dynamic = subprocess.run(["readelf", "-d", kernel], capture_output=True, text=True, check=True).stdout
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic))
    for soname, functions in libraries.items():
        if soname in needed:
            failures.append("%s is linked at start (a function it is called for is missing from the list)" % soname)
        exported = exported_functions(soname)
        for name in functions:
            if name not in exported:
                failures.append("%s: %s is not a function of it" % (soname, name))
    with tempfile.TemporaryDirectory() as folder:
        pdf = pikepdf.new()
        font = pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica)
        pdf.pages.append(pikepdf.Page(pikepdf.Dictionary(
            Type=pikepdf.Name.Page, MediaBox=[0, 0, 200, 100],
            Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
            Contents=pdf.make_stream(b"BT /F1 24 Tf 10 50 Td (Loaded) Tj ET 4 w 10 20 m 190 20 l S"))))
        source = os.path.join(folder, "text.pdf")
        pdf.save(source)
        spool = os.path.join(folder, "text.ps")
        opened, r = opened_libraries([hul_pdf, "print", source, "--spool", spool, "--pages", "1-1", "--dpi", "100"],
                                     os.environ)
        if r.returncode != 0 or not os.path.exists(spool):
            failures.append("hul_pdf print failed: %s" % r.stderr[-400:])
        else:
            for soname in ("libfreetype.so.6", "libcairo.so.2"):
                if not any(os.path.basename(p) == soname for p in opened):
                    failures.append("printing text never loaded %s" % soname)
            png = os.path.join(folder, "text.png")
            g = subprocess.run(["gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=pnggray", "-r100",
                                "-sOutputFile=" + png, spool], capture_output=True, text=True, timeout=120)
            if g.returncode != 0 or "Error" in g.stdout + g.stderr:
                failures.append("Ghostscript: %s" % (g.stdout + g.stderr)[:400])
        opened, r = opened_libraries([hul_pdf, "no-such-command"], os.environ)
        loaded = sorted(s for s in libraries if any(os.path.basename(p) == s for p in opened))
        if loaded:
            failures.append("a run that calls none of them loaded %s" % loaded)
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
