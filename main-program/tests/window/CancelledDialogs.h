#pragma once
// The settings dialogs of the frame tests: every dialog answers Cancel at
// once; the template manager's calls are kept, and it can answer OK with a
// chosen name.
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

    std::vector<TemplateManagerCall> calls;
    std::u16string answer;  // empty: Cancel
};
