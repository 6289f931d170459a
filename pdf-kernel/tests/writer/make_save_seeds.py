"""Writes the seeds of fuzz_pdf_save: the writer fixtures, qpdf's rewrites
of them (object streams, linearized, encrypted) and damaged variants.
Usage: make_save_seeds.py FOLDER"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import writer_fixtures  # noqa: E402


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        base = os.path.join(work, "base.pdf")
        writer_fixtures.document(base, pages=2, names=3)
        wm = os.path.join(work, "wm.pdf")
        writer_fixtures.watermark(wm)
        seeds = {"pages.pdf": base, "watermark.pdf": wm}
        for name, args in {"objstm.pdf": ["--object-streams=generate"], "linearized.pdf": ["--linearize"],
                           "aes.pdf": ["--encrypt", "", "o", "128", "--use-aes=y", "--"]}.items():
            path = os.path.join(work, name)
            subprocess.run(["qpdf", base, *args, path], check=False)
            seeds[name] = path
        for name, path in seeds.items():
            with open(path, "rb") as f:
                data = f.read()
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            if name in ("pages.pdf", "objstm.pdf"):
                with open(os.path.join(out, "truncated_" + name), "wb") as f:
                    f.write(data[: len(data) * 2 // 3])
                with open(os.path.join(out, "no_xref_" + name), "wb") as f:
                    f.write(data.replace(b"startxref", b"startxre_"))


if __name__ == "__main__":
    main()
