#pragma once
// Process-wide state of the layout library: the start count and the resource
// folder kept by OP_Initialize. Used from one thread at a time.
#include <string>

namespace ostral {

// The folder that holds Resource/, with a trailing '/'; empty when the library
// is not started.
const std::u16string& ResourceFolder();

// Sets the folder directly (tests and tools that do not go through OP_Initialize).
void SetResourceFolder(std::u16string folder);

// Resource folder + relative path when the whole path fits the limit of the
// resource files (260 characters); empty otherwise or without a folder.
std::u16string ResourcePath(std::u16string_view relative);

} // namespace ostral
