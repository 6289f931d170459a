#!/usr/bin/env python3
"""Independent INI reader for the tests: prints every section and key of an INI
file (or of standard input, for the path '-') as `section|key|value` lines,
read with configparser from the given encoding. Exit status 2 when
configparser rejects the file."""
import configparser
import sys


def main():
    path, encoding = sys.argv[1], sys.argv[2]
    if path == '-':
        raw = sys.stdin.buffer.read()
    else:
        with open(path, 'rb') as f:
            raw = f.read()
    text = raw.decode(encoding)
    parser = configparser.RawConfigParser(delimiters=('=',), comment_prefixes=(),
                                          strict=False, interpolation=None,
                                          empty_lines_in_values=False)
    parser.optionxform = str
    try:
        parser.read_string(text)
    except configparser.Error as error:
        print(error, file=sys.stderr)
        return 2
    for section in parser.sections():
        for key, value in parser.items(section):
            print(f'{section}|{key}|{value}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
