// A language library of the settings dialogs: its numbered texts and, once the
// caller's wx is running, its dialog descriptions loaded into wx's resources.
#include <algorithm>

#include "LangIcons.h"
#include "LangTable.h"
#include "platform/Export.h"

extern void DravoLangInitXrc();

// The UTF-8 text of a string id, null when the library has none.
DRAVO_EXPORT const char* DravoLang_String(int id)
{
    const LangText* end = kLangTexts + kLangTextCount;
    const LangText* it = std::lower_bound(kLangTexts, end, id,
                                          [](const LangText& t, int value) { return t.id < value; });
    return it != end && it->id == id ? it->utf8 : nullptr;
}

// The PNG bytes of an icon id and their count; null when the library has none.
DRAVO_EXPORT const unsigned char* DravoLang_Icon(int id, size_t* size)
{
    const LangIcon* end = kLangIcons + kLangIconCount;
    const LangIcon* it = std::lower_bound(kLangIcons, end, id,
                                          [](const LangIcon& i, int value) { return i.id < value; });
    if (it == end || it->id != id)
        return nullptr;
    if (size)
        *size = it->size;
    return it->png;
}

// Loads the dialog descriptions into wxXmlResource::Get(); call once, after
// wx is initialised.
DRAVO_EXPORT void DravoLang_LoadDialogs() { DravoLangInitXrc(); }
