#pragma once
// Scripted hosts for the add-in's tests: an application object from a fake
// host model and a site holding a command-bar model and the message boxes.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "platform/CodePage.h"
#include "platform/automation/addins/CommandBars.h"

namespace addintest {

namespace pa = platform::automation;

inline pa::DispatchLite FakeApplication(const std::string& model, const char16_t* progId,
                                        std::shared_ptr<pa::CFakeHost>* hostOut = nullptr)
{
    auto host = pa::CFakeHost::FromText(model);
    if (hostOut)
        *hostOut = host;
    auto provider = pa::CFakeHost::Provider(host);
    return pa::DispatchLite(provider, provider->Create(progId));
}

// An application named so, of that version (Word's Version 24, Excel's 392,
// PowerPoint's Build 2014).
inline std::string NamedApplication(const std::string& name, const std::string& version)
{
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const char* id = lower == "microsoft excel" ? "392" : lower == "microsoft powerpoint" ? "2014" : "24";
    return R"({"progIds": {"Host.Application": "app"}, "objects": {"app": {"0": {"get": {"t": "bstr", "v": ")" + name +
           R"("}}, ")" + id + R"(": {"get": {"t": "bstr", "v": ")" + version + R"("}}}}})";
}

class TestSite : public pa::addins::IAddInSite {
public:
    explicit TestSite(std::vector<std::u16string> bars = {}) : model(bars) {}
    pa::addins::ICommandBars* CommandBars() override { return withBars ? &model : nullptr; }
    void MessageBox(const std::u16string& caption, const std::u16string& text) override
    {
        boxes.push_back(platform::Utf16ToUtf8(caption).value_or("") + ": " + platform::Utf16ToUtf8(text).value_or(""));
    }
    pa::addins::CommandBarModel model;
    bool withBars = true;
    std::vector<std::string> boxes;
};

}  // namespace addintest
