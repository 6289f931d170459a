#!/usr/bin/env python3
"""Template files for the option-page GUI tests, in GBK.
  page_templates.py copy <source> <target> <name>
      the source file with [GeneralInformation] ParameterTemplateName set to
      <name>, every other byte kept;
  page_templates.py write <target> <name> <kind> <model>
      a template of its own values, read and changed with configparser from a
      model the template class wrote, and written in the class's form (sections
      and keys in case-blind order, no blank lines, CRLF)."""
import configparser
import re
import sys


def copy(source, target, name):
    raw = open(source, 'rb').read()
    raw, n = re.subn(rb'(?m)^(ParameterTemplateName=)[^\r\n]*', rb'\g<1>' + name.encode('gbk'), raw, count=1)
    if n != 1:
        sys.exit('no template name in ' + source)
    open(target, 'wb').write(raw)


def write(target, name, kind, model):
    p = configparser.RawConfigParser(delimiters=('=',), comment_prefixes=(), strict=False, interpolation=None)
    p.optionxform = str
    p.read_string(open(model, 'rb').read().decode('gbk'))
    p['GeneralInformation'].update({'ParameterTemplateName': name, 'EmbeddedTTFFontCount': '2',
                                    'SubstituteFontCount': '2'})
    p['JobOptionGeneral'].update({'PageSizeWidth': '148', 'PageSizeHeight': '210', 'PageSizeIndex': '4',
                                  'PageMarginTop': '12.5', 'PageMarginBottom': '10', 'PageMarginLeft': '8',
                                  'PageMarginRight': '8', 'DeviceResolution': '600'})
    p['JobOptionImage'].update({'ColorImageResolution': '150', 'MonoImageResolution': '300'})
    if kind != 'quir':
        p['JobOptionImage'].update({'FontScanPath': '/fonts/a;/fonts/b;', 'FontWinPrior': 'TRUE'})
    if kind == 'quir':
        # Text fonts that are installed (the page replaces others by its fallback).
        p['InputPlugIn0'].update({'FONTNAME': 'DejaVuSerif', 'ENGLISHFONTNAME': 'DejaVuSans'})
    p['EmbeddedTTFFontList'].update({'Font1': 'DejaVu Sans', 'Font2': 'DejaVu Serif'})
    if not p.has_section('SubstituteFontList'):
        p.add_section('SubstituteFontList')
    # Numbered in the order of the keys, as the class numbers them.
    p['SubstituteFontList'].update({'Font1': 'Helvetica', 'SubFont1': 'DejaVu Sans',
                                    'Font2': 'STSong-Light(CID)', 'SubFont2': 'DejaVu Serif'})
    lines = []
    for section in sorted(p.sections(), key=str.lower):
        lines.append('[%s]' % section)
        for key in sorted(p[section], key=str.lower):
            lines.append('%s=%s' % (key, p[section][key]))
    open(target, 'wb').write(('\r\n'.join(lines) + '\r\n').encode('gbk'))


if __name__ == '__main__':
    if sys.argv[1] == 'copy':
        copy(*sys.argv[2:5])
    else:
        write(*sys.argv[2:6])
