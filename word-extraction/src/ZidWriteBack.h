#pragma once
// Outline and links of a Word-structure XML written into a ZID file through
// libRazuzAzav.so, loaded by absolute path from a folder.
#include <string>

namespace docinfo {

// The folder of this library's own file.
std::string OwnFolder();

// 1 when RazuzAzav loaded and every function needed was found (their results
// are not examined); 0 otherwise.
bool WriteWordInfoToZid(const char16_t* xmlPath, const char16_t* zidPath, const std::string& razuzFolder);

}  // namespace docinfo
