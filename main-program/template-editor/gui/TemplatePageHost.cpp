// The option pages' host and the installed face names.
#include "TemplatePageHost.h"

#include <algorithm>

#include <wx/window.h>

#include "TemplateLists.h"
#include "TovikApp.h"

// Gives option pages their host and a shared list of font names. The host search starts at the
// page's parent and ends with the first top-level window, which is itself still tested, so a
// dialog's owner is not reached.
ITemplatePageHost* PageHostOf(wxWindow* page)
{
    for (wxWindow* w = page != nullptr ? page->GetParent() : nullptr; w != nullptr; w = w->GetParent()) {
        if (auto* host = dynamic_cast<ITemplatePageHost*>(w))
            return host;
        if (w->IsTopLevel())
            break;
    }
    return nullptr;
}

const std::vector<std::u16string>& InstalledFontNames()
{
    // Built on the first call and kept until exit, so fonts installed later do not appear. An
    // empty program list also leads to collecting.
    static const std::vector<std::u16string> names = [] {
        std::vector<FontFaceEntry> faces;
        if (auto* app = dynamic_cast<CTovikApp*>(wxTheApp); app != nullptr && !app->FontFaceNames().empty())
            faces = app->FontFaceNames();
        else
            CollectFontFaceNames(faces);
        std::vector<std::u16string> out;
        out.reserve(faces.size());
        for (const FontFaceEntry& f : faces)
            out.push_back(f.faceName);
        return out;
    }();
    return names;
}

bool IsInstalledFont(const std::u16string& name)
{
    const auto& names = InstalledFontNames();
    // The comparison is exact, including case.
    return std::find(names.begin(), names.end(), name) != names.end();
}
