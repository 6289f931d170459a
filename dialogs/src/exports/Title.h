#pragma once
// The TPM message-box title, behind a name of its own: the C export of the
// same name and settings_env's function cannot meet in one source.
namespace dravoui {

void SetTitle(const char16_t* title);
// Loads string 22 into the title when it is empty.
void LoadDefaultTitle();

}  // namespace dravoui

#include <string>
namespace dravoui {
std::u16string CurrentTitle();
}
