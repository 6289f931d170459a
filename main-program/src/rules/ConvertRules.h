#pragma once
// Rules of the convert page that need no window: the target derived from a
// source, and the reading of a "Convert" command text.
#include <string>
#include <vector>

// The source with its file name's extension replaced by "quir", or ".quir"
// appended when the file name has none (a dot in a folder name is no extension).
std::u16string DerivedTarget(const std::u16string& source);

// The paths of "Convert <n> <path> <n> <path>...", with or without a blank
// after the last path. A first word other than "Convert" gives none; a
// declared length below 1, above 259 or past the end of the text ends the
// reading (the paths before it stay).
std::vector<std::u16string> ReadConvertCommand(const std::u16string& text);
