/*
 * Combines the style records named by a chain of ids into one computed style and caches it in the
 * book's style store. The chain is walked from its last id to its first: the last usable record is
 * cloned as the base and the others are merged into it. Font faces are then looked up again where
 * families and faces may come from different records, and the initial style is merged in last.
 */
#include "style/ComputedStyle.h"

#include "package/BookModel.h"
#include "style/FontFaces.h"
#include "style/StyleRecord.h"

#include <new>

EKStyleRecord* ComputeStyle(EKBookModel* book, const std::vector<int32_t>& chain, uint16_t flags,
                            bool inheritOnly)
{
    if (!book || (chain.empty() && !inheritOnly))
        return nullptr;
    EKStyleStore& store = book->styles;
    try {
        // The same chain gives different results in the two modes, so each has its own cache. A
        // hit adds the caller's flags to the shared record.
        auto& cache = inheritOnly ? store.inheritedCache : store.computedCache;
        if (auto found = cache.find(chain); found != cache.end()) {
            found->second->flags = static_cast<uint16_t>(found->second->flags | flags);
            return found->second;
        }
        std::vector<int32_t> key = chain;
        if (inheritOnly)
            key.push_back(0);
        EKStyleRecord* result = nullptr;
        int taken = 0;
        bool filesInherited = false, bareFacesInherited = false;
        if (inheritOnly) {
            result = CloneStyle(EmptyStyle(), book->NextId());
            taken = 1;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const EKStyleRecord* record = EmptyStyle();
            // Id 0 stands for the empty style and still counts as taken, while an id missing from
            // the map is skipped.
            if (*it != 0) {
                auto entry = store.idMap.find(*it);
                if (entry == store.idMap.end())
                    continue;
                record = entry->second;
            }
            ++taken;
            if (!result) {
                result = CloneStyle(record, book->NextId());
                if (!result)
                    return nullptr;
                continue;
            }
            // Must be noted before the merge, which may change the result's font group.
            const bool bothFonts = result->font && record->font;
            MergeInheritedGroups(result, record, EKMergeMode::Fill, true);
            if (bothFonts && !result->font->faces.empty()) {
                bool files = false;
                for (const EKFontFace* face : result->font->faces)
                    files = files || (face && face->hasFiles);
                (files ? filesInherited : bareFacesInherited) = true;
            }
        }
        // Faces of a family list that came partly from ancestors are looked up again.
        if (result && taken > 1 && result->font && !result->font->families.empty()) {
            EKFontGroup* font = result->font;
            // Bare faces force a fresh lookup even if others had files; with file faces only, the
            // existing list is kept.
            if (font->faces.empty()) {
                ResolveFontFaces(book, font, nullptr, filesInherited);
            } else if (bareFacesInherited) {
                font->faces.clear();
                ResolveFontFaces(book, font, nullptr, false);
            } else if (filesInherited) {
                ResolveFontFaces(book, font, nullptr, true);
            }
        }
        if (!result)
            result = CloneStyle(EmptyStyle(), book->NextId());
        if (!result)
            return nullptr;
        result->key = key;
        result->flags = flags;
        result->shared = InitialStyle();
        // Running this after the font lookup means the family test above sees only what the chain
        // supplied.
        MergeStyle(result, InitialStyle(), EKMergeMode::Fill);
        store.computed.push_back(result);
        cache.emplace(chain, result);
        return result;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
