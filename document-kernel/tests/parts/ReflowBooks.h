#pragma once
// The reflow stories the tests lay out: a subset M example book's own story
// followed by paragraphs over every block of its pages, the pages taken in
// turn, enough text for many pages at 600 x 800.
#include <memory>
#include <string>

#include "StructureOracle.h"
#include "model/QuirStructure.h"
#include "parts/DocumentObject.h"
#include "parts/StructureParts.h"

// The structure, or null when the book's structure part does not read;
// `source` receives the text its paragraphs hold, in order.
inline std::unique_ptr<CQuirStructureRoot> ManyPageStructure(CQuirDocument& document, const OracleView& oracle,
                                                             std::u16string& source)
{
    source.clear();
    for (const std::u16string& paragraph : oracle.paragraphs)
        source += paragraph;
    auto root = std::make_unique<CQuirStructureRoot>();
    if (LoadStructureRoot(document, *root) != 0 || oracle.pages.empty())
        return nullptr;
    auto extra = std::make_unique<CQuirStory>();
    auto section = std::make_unique<CQuirSection>();
    for (size_t i = 0; i < 240; ++i) {
        const int32_t page = oracle.pages[i % oracle.pages.size()];
        std::vector<int32_t> blockIds;
        for (const auto& [key, value] : oracle.blocks)
            if (key.first == page) {
                blockIds.push_back(key.second);
                source += value;
            }
        if (blockIds.empty())
            continue;
        AddBlockPiece(*AddParagraph(*section, page).Fragment.front(), blockIds);
    }
    extra->Section.push_back(std::move(section));
    root->Story.push_back(std::move(extra));
    return root;
}
