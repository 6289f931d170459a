/*
 * Maps a path's extension to an engine kind by a linear search of a fixed table, and holds the
 * replaceable factory that makes engines. A path without an extension, or with an unlisted one,
 * gives None.
 */
#include "core/EngineTable.h"

#include <string>

#include "core/Extensions.h"
#include "base/WideText.h"

namespace {

struct EngineRow {
    const char16_t* extension;
    EngineKind kind;
};

constexpr EngineRow kEngineTable[] = {
    {u".pdf", EngineKind::Pdf},     {u".zid", EngineKind::Pdf},     {u".tmp", EngineKind::Pdf},
    {u".txt", EngineKind::Text},    {u".html", EngineKind::Html},   {u".htm", EngineKind::Html},
    {u".tif", EngineKind::Tiff},    {u".tiff", EngineKind::Tiff},   {u".djvu", EngineKind::Djvu},
    {u".png", EngineKind::Image},   {u".bmp", EngineKind::Image},   {u".jpg", EngineKind::Image},
    {u".jpeg", EngineKind::Image},  {u".epub", EngineKind::Epub},   {u".zip", EngineKind::Archive},
    {u".rar", EngineKind::Archive},
};

EngineFactory g_factory = nullptr;

}  // namespace

EngineKind EngineKindForPath(const char16_t* sourcePath)
{
    std::u16string extension = ExtensionWithDot(sourcePath);
    if (extension.empty())
        return EngineKind::None;
    for (const EngineRow& row : kEngineTable)
        if (CompareNoCase(extension.c_str(), row.extension) == 0)
            return row.kind;
    return EngineKind::None;
}

EngineFactory SetEngineFactory(EngineFactory factory)
{
    // Read through the getter, so the returned value is never null and can be passed back to
    // restore the earlier state.
    EngineFactory previous = GetEngineFactory();
    g_factory = factory;
    return previous;
}

EngineFactory GetEngineFactory()
{
    // Null stands for the default, so no start-up registration is needed.
    return g_factory != nullptr ? g_factory : &CreateEngine;
}
