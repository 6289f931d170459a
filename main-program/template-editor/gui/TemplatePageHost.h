#pragma once
// What the option pages need of the template manager that holds them: the
// change report and the width the pages size their spacers by. A page finds
// it among its parents, so a page can be tested inside any such window.
#include <string>
#include <vector>

class wxWindow;

class ITemplatePageHost
{
public:
    virtual ~ITemplatePageHost() = default;
    virtual void SetModified() = 0;
    virtual int GetPageWidth() const = 0;
};

ITemplatePageHost* PageHostOf(wxWindow* page);
// The installed face names (the program's list, else collected once).
const std::vector<std::u16string>& InstalledFontNames();
// Whether the name is exactly one of them.
bool IsInstalledFont(const std::u16string& name);
