#!/usr/bin/env python3
"""Computes the template map from the template folder, independently of the
library: prints `name|path` for each built-in QUIR template file present
(its display name, or the English default) and for each user *.tplx file
(its display name, or the file's stem), sorted. Later entries of one name
replace earlier ones, as keys of one INI section do.
Usage: template_map.py <installed ParamTPL folder> <user ParamTPL folder>"""
import configparser
import os
import sys

BUILT_INS = [("QUIR.tpdx", "QUIR"), ("QUIR(OCR).tpdx", "QUIR(OCR)"), ("QUIRA.tpdx", "QUIR/A"),
             ("QUIRM.tpdx", "QUIR/M")]


def display_name(path, fallback):
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    try:
        with open(path, encoding="gbk") as f:
            parser.read_file(f)
        return parser.get("GeneralInformation", "ParameterTemplateName", fallback=fallback) or fallback
    except (configparser.Error, UnicodeDecodeError):
        return fallback


def main():
    installed = sys.argv[1].rstrip("/") + "/"
    folder = sys.argv[2].rstrip("/") + "/"
    entries = {}
    for file, name in BUILT_INS:
        if os.path.isfile(installed + file):
            shown = display_name(installed + file, name)
            entries[shown.lower()] = (shown, installed + file)
    for file in sorted(os.listdir(folder)):
        if file.lower().endswith(".tplx") and os.path.isfile(folder + file):
            name = display_name(folder + file, file[: file.rfind(".")])
            entries[name.lower()] = (name, folder + file)
    for name, path in sorted(entries.values()):
        print(f"{name}|{path}")


if __name__ == "__main__":
    main()
