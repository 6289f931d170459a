#!/usr/bin/env python3
"""Writes template files with configparser for the tests.
Usage: write_templates.py <folder> <file>=<display name or ->:<kind or ->...
A '-' leaves the key out. Files are GBK, as the template classes write them."""
import configparser
import os
import sys

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for layout in sys.argv[2:]:
    name, rest = layout.split("=", 1)
    display, kind = rest.rsplit(":", 1)
    parser = configparser.RawConfigParser()
    parser.optionxform = str
    parser.add_section("GeneralInformation")
    if display != "-":
        parser.set("GeneralInformation", "ParameterTemplateName", display)
    if kind != "-":
        parser.set("GeneralInformation", "QUIRFileType", kind)
    parser.set("GeneralInformation", "UsedInputPlugInCount", "3")
    with open(os.path.join(folder, name), "w", encoding="gbk") as f:
        parser.write(f, space_around_delimiters=False)
