/*
 * Turns a resource id into text in one of two languages. A registered source, when set, answers
 * each lookup alone; otherwise the fixed table is searched in the current language. That language
 * sits in an atomic shared by all callers and is either chosen explicitly or fetched from
 * GetUILanguage on the first table lookup.
 */
#include "settings_env/ResourceStrings.h"

#include <atomic>

#include "settings_env/DataFolders.h"

namespace {

struct ResourceText
{
    int id;
    const char16_t* english;
    const char16_t* chinese;
};

// Built-in template names are file names too (QUIR.tpdx, Standard.tpd, ...):
// the names of the current kind are the same in both languages.
constexpr ResourceText kTexts[] = {
    {kResTplStandard, u"Standard", u"标准"},
    {kResTplBest, u"Best", u"最佳"},
    {kResTplMinimize, u"Minimize", u"最小"},
    {kResTplOcr, u"OCR", u"OCR"},
    {kResMessageBoxTitle, u"Vemra Dravo", u"Vemra Dravo"},
    {kResTemplateWriteFailed, u"The template file cannot be written.", u"无法写入模板文件。"},
    {kResQuirFull, u"QUIR", u"QUIR"},
    {kResQuirAFile, u"QUIRA", u"QUIRA"},
    {kResQuirMFile, u"QUIRM", u"QUIRM"},
    {kResQuirOcr, u"QUIR(OCR)", u"QUIR(OCR)"},
    {kResTplPod, u"POD", u"POD"},
    {kResTplExtra1, u"eBook", u"电子书"},
    {kResTplExtra2, u"Print", u"打印"},
    {kResTplExtra3, u"Archive", u"存档"},
    {kResQuirA, u"QUIR/A", u"QUIR/A"},
    {kResQuirM, u"QUIR/M", u"QUIR/M"},
};

constexpr int kLanguageUnset = -1;
std::atomic<int> g_language{kLanguageUnset};
std::atomic<ResourceStringSource> g_source{nullptr};

}  // namespace

int SelectResourceLanguage(int language)
{
    // Any value but 1 is stored as 0, so 5 selects the Chinese column, while the caller gets its
    // own 5 back.
    g_language = language == 1 ? 1 : 0;
    return language;
}

void SetResourceStringSource(ResourceStringSource source) { g_source = source; }

std::u16string LoadResourceString(int id)
{
    if (ResourceStringSource source = g_source.load())
        return source(id);
    int language = g_language.load();
    if (language == kLanguageUnset) {
        language = GetUILanguage();
        g_language = language;
    }
    for (const ResourceText& text : kTexts)
        if (text.id == id)
            return language == 1 ? text.english : text.chinese;
    // An id absent from the table gives an empty string, not an error.
    return {};
}
