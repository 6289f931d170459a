#pragma once
// The settings dialogs of the frame tests: every dialog answers Cancel at
// once; the template manager's calls are kept, and it can answer OK with a
// chosen name. The pages' file dialogs, menus and desktop opens are kept too:
// a file dialog answers the next of `files` (none: Cancel), no menu is shown.
#include <string>
#include <vector>

#include "Pages.h"

struct TemplateManagerCall {
    std::u16string name;
    int kindFilter = 0;
};

class CancelledDialogs : public IDialogs
{
public:
    int ShowTemplateManager(wxWindow*, const std::u16string& name, int kindFilter, std::u16string* chosen) override
    {
        calls.push_back({name, kindFilter});
        if (answer.empty())
            return wxID_CANCEL;
        if (chosen != nullptr)
            *chosen = answer;
        return wxID_OK;
    }
    int ShowBatchSettings(wxWindow*) override { return wxID_CANCEL; }
    int ShowSecuritySettings(wxWindow*) override { return wxID_CANCEL; }
    std::u16string ShowFontReset(wxWindow*) override { return {}; }
    std::vector<std::u16string> ChooseFiles(wxWindow*, const PageFileChoice& choice) override
    {
        fileDialogs.push_back(choice);
        if (files.empty())
            return {};
        std::vector<std::u16string> next = files.front();
        files.erase(files.begin());
        return next;
    }
    void ShowPageMenu(wxWindow*, wxMenu* menu, const wxPoint&) override { menus.push_back(menu); }
    void OpenOnDesktop(const std::u16string& path) override { desktopOpens.push_back(path); }

    std::vector<TemplateManagerCall> calls;
    std::vector<PageFileChoice> fileDialogs;
    std::vector<std::vector<std::u16string>> files;
    std::vector<wxMenu*> menus;
    std::vector<std::u16string> desktopOpens;
    std::u16string answer;  // empty: Cancel
};
