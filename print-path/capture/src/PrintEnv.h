#pragma once
// Small shared functions of print capture: the installation and data folders,
// tests on file names and a point-in-rectangle test. No state.
#include <string>
#include <string_view>

namespace printcap {

// 0 with the installation folder in out when it holds the installation, -1
// otherwise (out then holds the best candidate, or is empty).
int GetInstallDir(std::u16string& out);
// The data folder chosen at installation, ending in '/'.
std::u16string GetUserDataFolder();
// True when the path has 4 to 260 units, holds '.', and the text after the
// last '.' equals the extension (case ignored).
bool HasExtension(std::u16string_view path, std::u16string_view extension);
// As HasExtension, but the text only has to start the extension.
bool ExtensionStartsWith(std::u16string_view path, std::u16string_view text);
// True when a file or folder of that path exists.
bool FileExists(std::u16string_view path);
// 1 when left <= x <= right and top <= y <= bottom.
int PointInRect(double x, double y, double left, double top, double right, double bottom);
// Copies a fixed text field of at most `units` units (terminated or not).
std::u16string FieldText(const char16_t* field, size_t units);
// Copies text into a fixed field, cut to units - 1 and terminated.
void SetFieldText(char16_t* field, size_t units, std::u16string_view text);
// UTF-8 form of a UTF-16 path.
std::string NarrowPath(std::u16string_view path);

}  // namespace printcap
