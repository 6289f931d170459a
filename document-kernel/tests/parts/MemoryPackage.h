#pragma once
// A new full package staged in memory, a small book file written from items in
// memory, and an item's bytes read back as text.
#include <memory>
#include <string>
#include <utility>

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

// A QUIR_Full 1.1 book at `path` holding the items as given (uncoded); false
// when any step fails.
template <typename Items>
bool WriteBookFile(const std::u16string& path, const Items& items)
{
    XdaPackageParams params{nullptr, u"/nonexistent", 0, 1, 0};
    IXdaPackage* raw = nullptr;
    if (CreateXdaPackage(&params, &raw) != 0 || !raw)
        return false;
    std::unique_ptr<IXdaPackage> package(raw);
    if (package->Create(path.c_str(), kXdaSubsetFull, kXdaVersion11, 0, 0) != 0)
        return false;
    XdaEcsPair end{XDA_ECS_END, nullptr};
    for (const auto& [name, text] : items) {
        const std::u16string itemName(name);
        if (package->AddItemFromMemory(itemName.c_str(), text.data(), int64_t(text.size()), &end, 1, 0) != 0)
            return false;
    }
    return package->Save(0, 0) == 0;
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
