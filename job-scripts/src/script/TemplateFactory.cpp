/*
 * Creates template objects through a replaceable function pointer. MakeSourceTemplate loads the
 * current factory and calls it; the pointer is atomic, so it can be swapped while other threads
 * read it.
 */
#include "script/TemplateFactory.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "jobdeck/JobTemplate.h"
#include "template/FontNameMap.h"

namespace jobdeck {

namespace {

CParaTPLX* MakeInstalledTemplate(const CWideString& templateName, FontNameCache& fontNames)
{
    try {
        auto paraTemplate = std::make_unique<CParaTPLX>(std::u16string(templateName.GetText()));
        // The first template of a reading pays for building the map; later ones reuse the cache.
        if (!fontNames)
            fontNames = BuildFontNameMap();
        paraTemplate->FontNames = *fontNames;
        return paraTemplate.release();
    } catch (const std::bad_alloc&) {
        // If building the map ran out of memory, unique_ptr has already freed the template.
        return nullptr;
    }
}

std::atomic<TemplateFactory> g_factory{&MakeInstalledTemplate};

}  // namespace

CParaTPLX* MakeSourceTemplate(const CWideString& templateName, FontNameCache& fontNames)
{
    return g_factory.load()(templateName, fontNames);
}

TemplateFactory SetTemplateFactory(TemplateFactory factory)
{
    return g_factory.exchange(factory != nullptr ? factory : &MakeInstalledTemplate);
}

}  // namespace jobdeck
