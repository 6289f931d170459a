#pragma once
// The rules of the printer panel's dialog for a person, without wx: the
// output offered first and the check of the output chosen.
#include <optional>
#include <string>

namespace printerpanel {

// The folder the add-in left in Converter.ini (SaveDir), else the user's
// home, followed by the title and ".quir" (".zid" for a ZID output);
// "book" when the title is empty.
std::u16string DefaultOutputPath(const std::u16string& saveDir, const std::u16string& home,
                                 const std::u16string& title, bool quir);

// Why an output cannot be taken (empty: it can): it must be an absolute path
// of at most 259 units in an existing folder, naming a file, not a folder.
std::u16string OutputProblem(const std::u16string& path);

// The output with the extension added when it has none of that kind.
std::u16string WithExtension(const std::u16string& path, bool quir);

}  // namespace printerpanel
