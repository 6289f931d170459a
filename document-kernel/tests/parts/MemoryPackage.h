#pragma once
// A new full package staged in memory, and an item's bytes read back as text.
#include <memory>
#include <string>

#include "package/XdaPackage.h"
#include "parts/FileContext.h"

inline std::unique_ptr<IXdaPackage> NewMemoryPackage()
{
    XdaPackageParams params{nullptr, u"/nonexistent", 0, 1, 0};
    IXdaPackage* package = nullptr;
    if (CreateXdaPackage(&params, &package) != 0 || !package)
        return nullptr;
    std::unique_ptr<IXdaPackage> owned(package);
    if (owned->Create(u"", kXdaSubsetFull, kXdaVersion10, 0, 0) != 0)
        return nullptr;
    return owned;
}

// "<unread>" when the item cannot be read.
inline std::string ReadItemText(CQuirFileContext& context, const char16_t* path)
{
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (context.ReadItem(QuirKeyInfo(), path, &bytes, &length) != 0)
        return "<unread>";
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    return text;
}
