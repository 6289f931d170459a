#pragma once
// Path helpers of the batch rules. Paths are UTF-16 with '/' ('\' in a
// stored path counts as a separator too); the system takes UTF-8.
#include <string>
#include <string_view>

// The UTF-8 name of a path; empty when the text does not convert.
std::string BatchUtf8(std::u16string_view path);
std::u16string BatchUtf16(std::string_view path);
// A folder (links followed, as a user's folder may be one) or a regular file.
bool BatchIsFolder(std::u16string_view path);
bool BatchIsRegularFile(std::u16string_view path);
// The text before the last '/' or '\' ("" for "a.pdf", "/" stays "" for "/a").
std::u16string BatchParentFolder(std::u16string_view path);
// The text after the last '/' or '\'.
std::u16string BatchFileName(std::u16string_view path);
// `folder` + '/' + `name`, without doubling a separator at the folder's end.
std::u16string BatchJoin(std::u16string_view folder, std::u16string_view name);
// The text can be stored in the ANSI code page (GBK) exactly.
bool BatchFitsAnsi(std::u16string_view text);
