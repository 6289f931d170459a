/*
 * Passes message boxes to one replaceable handler together with a process-wide caption, and prints
 * them to stderr until another handler is installed.
 */
#include "settings_env/MessageBox.h"

#include <cstdio>

#include "platform/CodePage.h"

namespace {

void LogToStderr(void*, const std::u16string& caption, const std::u16string& text, MessageBoxIcon icon)
{
    // Indexed by the value of MessageBoxIcon, so the order must match the enum's.
    static const char* const kKinds[] = {"information", "warning", "question", "error"};
    std::string c = platform::Utf16ToUtf8(caption).value_or("");
    std::string t = platform::Utf16ToUtf8(text).value_or("");
    std::fprintf(stderr, "[%s] %s: %s\n", kKinds[static_cast<int>(icon)], c.c_str(), t.c_str());
}

MessageBoxHandler g_handler = LogToStderr;
std::u16string g_title;

}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = g_handler;
    // g_handler is never null, which lets ShowTPMMessageBox call it without a test.
    g_handler = handler ? handler : LogToStderr;
    return previous;
}

void SetTPMMessageBoxTitle(const char16_t* title)
{
    g_title = title ? title : u"";
}

std::u16string GetTPMMessageBoxTitle() { return g_title; }

void ShowTPMMessageBox(void* owner, const std::u16string& text, MessageBoxIcon icon)
{
    g_handler(owner, g_title, text, icon);
}
