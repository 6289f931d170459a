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
# The option pages of the template manager.
GENERAL = {11022: CHOICE, 11010: EDIT, 11009: EDIT, 11012: EDIT, 11013: EDIT, 11014: EDIT, 11015: EDIT,
           11042: SPIN, 11045: SPIN, 11044: SPIN, 11046: SPIN, 11008: EDIT, 11027: CHOICE, 11059: BUTTON,
           11026: None}
REQUIRED["11033"] = GENERAL
REQUIRED["101"] = {**GENERAL, 11017: CHOICE, 11018: CHOICE}
REQUIRED["11034"] = {11120: EDIT, 11113: CHOICE, 11125: EDIT, 11114: CHOICE, 11131: EDIT, 11115: CHOICE,
                     11116: CHECK, 11029: CHECK}
REQUIRED["11002"] = {1085: EDIT, 1086: CHOICE, 11095: EDIT, 11092: SPIN, 11096: STATIC, 11098: STATIC,
                     1549: EDIT, 1011: CHOICE, 11093: EDIT, 11091: SPIN, 11094: STATIC, 11097: STATIC,
                     1550: EDIT, 1014: CHOICE, 11099: EDIT, 11100: SPIN, 11101: STATIC, 11103: STATIC,
                     1012: CHECK, 11028: CHECK, 1000: EDIT, 1001: BUTTON, 1079: EDIT, 1003: BUTTON,
                     11074: STATIC, 11075: STATIC}
COMBO, RADIO = "wxComboBox", "wxRadioButton"
REQUIRED["11036"] = {11143: CHOICE, 11036: CHECK, 11030: CHECK, 11028: CHECK, 11035: CHECK, 11029: CHECK,
                     11032: CHECK, 11031: CHECK, 11185: CHOICE, 1096: CHOICE, 1097: CHOICE, 11161: CHOICE,
                     11160: CHOICE, 11147: None, 11184: None, 11145: None, 11148: None, 11149: None,
                     11157: None, 11159: None, 11158: None}
REQUIRED["11031"] = {11176: COMBO, 11039: COMBO, 11038: COMBO, 11035: CHECK, 11028: CHECK, 11148: SPIN,
                     11149: EDIT, 11146: CHOICE, 11147: COMBO, 11171: CHECK, 11030: CHECK, 11031: CHECK,
                     11032: CHECK, 1012: CHECK, 11164: EDIT, 11165: EDIT, 11166: BUTTON, 11167: BUTTON,
                     11065: None, 11067: None, 11162: None, 11163: None, 11170: None, 11174: None, 11177: None,
                     11186: None, 11153: None}
REQUIRED["11004"] = {11035: CHECK, 11036: CHECK, 11037: CHOICE, 11038: COMBO, 11039: EDIT, 11040: EDIT,
                     11031: CHECK, 11032: EDIT, 11033: RADIO, 11034: RADIO, 11028: CHECK, 11110: CHECK,
                     11029: CHECK, 11030: CHECK, 11105: CHOICE, 11106: CHOICE, 11064: None, 11066: None,
                     11069: None, 11111: None, 11107: None, 11108: None, 11109: None, 11065: None}
LISTVIEW = "wxListCtrl"
FONT_PAGE = {1026: LISTVIEW, 1027: LISTVIEW, 11020: CHECK, 1038: BUTTON, 1036: BUTTON, 1037: BUTTON}
REQUIRED["11032"] = FONT_PAGE
REQUIRED["11003"] = {**FONT_PAGE, 1058: EDIT, 1012: CHECK, 11071: None, 11072: None, 1059: None, 11067: None,
                     11068: None}
REQUIRED["11019"] = {11032: EDIT}
REQUIRED["11021"] = {11049: LIST, 11050: LIST, 11051: BUTTON}
TREE, PANEL = "wxTreeCtrl", "wxPanel"
REQUIRED["11000"] = {11000: TREE, 11006: PANEL, 11004: BUTTON, 11005: BUTTON, 11060: BUTTON, 1077: BUTTON,
                     1005: BUTTON}
REQUIRED["11009"] = {11007: EDIT, 11037: COMBO, 11051: BUTTON}
# Lists whose positions the pages rely on: (template, control, entries).
ENTRIES = [("11033", 11022, 11), ("101", 11022, 11), ("11033", 11027, 3), ("101", 11027, 3),
           ("11034", 11113, 2), ("11034", 11114, 2), ("11002", 1086, 10), ("11002", 1011, 10),
           ("11002", 1014, 7),
           ("11036", 11143, 2), ("11004", 11037, 4), ("11004", 11038, 37)]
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
    for template, ident, count in ENTRIES:
        control = found.get(template, (None, {}))[1].get(ident)
        items = control.findall(NS + "content/" + NS + "item") if control is not None else []
        if len(items) != count:
            faults.append(f"template {template}: list {ident} has {len(items)} entries, not {count}")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
