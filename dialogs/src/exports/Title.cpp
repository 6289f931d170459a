/*
 * Thin wrappers over the global message-box title, whose default is loaded only while no title is
 * set, so a caller's own title survives.
 */
#include "Title.h"

#include "Strings.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

void SetTitle(const char16_t* title) { ::SetTPMMessageBoxTitle(title); }

void LoadDefaultTitle()
{
    if (GetTPMMessageBoxTitle().empty()) {
        std::u16string title = Str(22);
        ::SetTPMMessageBoxTitle(title.c_str());
    }
}

}  // namespace dravoui

namespace dravoui {
std::u16string CurrentTitle() { return GetTPMMessageBoxTitle(); }
}
