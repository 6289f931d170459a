#!/usr/bin/env python3
"""Checks the dialog descriptions of a language library: every dialog
template id and control id that the dialogs use exists with its kind.
Usage: check_xrc.py <file.xrc>... ; exit status 1 with the faults listed."""
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.wxwidgets.org/wxxrc}"
CHECK, EDIT, LIST, BUTTON, STATIC, CHOICE, SPIN = (
    "wxCheckBox", "wxTextCtrl", "wxListBox", "wxButton", "wxStaticText", "wxChoice", "wxSpinButton")
REQUIRED = {
    "132": {1024: EDIT, 11056: SPIN, 1072: CHECK, 1034: LIST, 1046: LIST, 1001: BUTTON,
            1070: CHECK, 1071: CHECK, 11033: CHECK, 11034: CHECK, 11136: EDIT, 11063: BUTTON},
    "271": {1532: CHECK, 1443: EDIT, 1533: CHECK, 1444: EDIT, 1534: CHECK, 1535: CHECK,
            1554: CHECK, 1555: CHECK, 1536: CHECK, 1556: CHECK, 1557: CHECK},
    "272": {1536: STATIC, 1443: EDIT},
    "273": {1558: CHECK, 1443: EDIT, 1559: CHECK, 1444: EDIT, 1554: CHECK, 1560: CHECK,
            11028: CHECK, 11140: None},
    "11035": {11028: CHECK, 11029: CHECK, 11030: CHECK},
    "11038": {11147: CHOICE},
}
PASSWORD_EDITS = {"271": (1443, 1444), "272": (1443,), "273": (1443, 1444)}


def main():
    found = {}
    faults = []
    for path in sys.argv[1:]:
        root = ET.parse(path).getroot()
        for top in root.findall(NS + "object"):
            name = top.get("name")
            controls = {}
            for obj in top.iter(NS + "object"):
                if obj is top or obj.get("name") is None:
                    continue
                if obj.get("name").isdigit():
                    controls[int(obj.get("name"))] = obj
            found[name] = (top, controls)
    for template, wanted in REQUIRED.items():
        if template not in found:
            faults.append(f"template {template} missing")
            continue
        top, controls = found[template]
        if top.get("class") != "wxPanel":
            faults.append(f"template {template} is a {top.get('class')}")
        for ident, kind in wanted.items():
            if ident not in controls:
                faults.append(f"template {template}: control {ident} missing")
            elif kind and controls[ident].get("class") != kind:
                faults.append(f"template {template}: control {ident} is a {controls[ident].get('class')}, not {kind}")
        for ident in PASSWORD_EDITS.get(template, ()):
            style = controls.get(ident)
            style = style.find(NS + "style") if style is not None else None
            if style is None or "wxTE_PASSWORD" not in (style.text or ""):
                faults.append(f"template {template}: edit {ident} does not mask its text")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
