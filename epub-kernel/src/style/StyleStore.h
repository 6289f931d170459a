#pragma once
// The style store of a book: style sheets, CSS rules filed by the subject of
// their selector, the id map of declaration blocks and matched styles, and the
// matched-style cache. The cascade ranks rules by the kind of element key they
// were filed under, then by ancestor proximity and steps, sheet rank and order.
#include "base/WideString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct EKBookModel;
struct EKStyleRecord;

struct EKStyleSheet {
    int32_t id = 0;
    CWideString name;
    std::vector<EKStyleSheet*> imports;  // in @import order
    bool loaded = false;
};

struct EKSelectorStep {
    int32_t tag = 0;   // 0 any element
    CWideString key;   // "#id" or ".class..." as written; empty for none
    int32_t combinator = 0;  // ' ' descendant, '>' child, '+' adjacent, '~' general sibling
};

struct EKSelector {
    int32_t tag = 0;   // 0 any, 1 a tag the kernel does not know
    CWideString key;
    int32_t combinator = 0;
    std::vector<EKSelectorStep> ancestors;  // nearest first
};

struct EKStyleRule {
    int32_t sheetId = 0;  // 0 applies in every document
    int32_t order = 0;
    std::vector<EKSelectorStep> ancestors;
    EKStyleRecord* block = nullptr;  // owned through the store's id map
};

using EKRuleBucket = std::vector<std::unique_ptr<EKStyleRule>>;

struct EKKeyEntry {
    EKRuleBucket general;
    std::map<int32_t, EKRuleBucket> byTag;
};

// What the matcher reads of an open element of the page parser.
struct EKSelectorKey {
    CWideString key;
    int32_t group = 0;  // 0 id, 1 style attribute, 2 class, 3 presentational attributes
};

struct EKElementRecord {
    int32_t tagId = 0;
    std::vector<EKSelectorKey> selectorKeys;      // groups adjacent, ascending
    std::vector<EKElementRecord*> closedChildren; // in document order
};

struct EKChainHash {
    std::size_t operator()(const std::vector<int32_t>& chain) const noexcept
    {
        std::size_t hash = 0x9E3779B97F4A7C15u;
        for (int32_t id : chain)
            hash = (hash ^ static_cast<uint32_t>(id)) * 0x100000001B3u;
        return hash;
    }
};

struct EKStyleStore {
    EKStyleStore() = default;
    ~EKStyleStore();
    EKStyleStore(const EKStyleStore&) = delete;
    EKStyleStore& operator=(const EKStyleStore&) = delete;

    std::map<CWideString, std::unique_ptr<EKStyleSheet>> sheets;
    std::map<CWideString, EKKeyEntry> keys;
    std::map<int32_t, EKRuleBucket> tags;
    EKRuleBucket universal;
    std::map<int32_t, EKStyleRecord*> idMap;  // owns every record in it
    std::map<std::vector<int32_t>, EKStyleRecord*> matchedCache;
    // Computed styles by chain of matched-style ids, and inherit-only ones by
    // their chain (their key is the chain and a 0); `computed` owns them all.
    std::unordered_map<std::vector<int32_t>, EKStyleRecord*, EKChainHash> computedCache;
    std::unordered_map<std::vector<int32_t>, EKStyleRecord*, EKChainHash> inheritedCache;
    std::vector<EKStyleRecord*> computed;
    // The rule of each bucket, sheet and ancestor steps, where a rule with the
    // same steps joins (a bucket holds at most one rule per entry).
    std::map<std::u16string, EKStyleRule*> ruleIndex;
};

// The sheet of `name`, created (with the next id) when absent; *created tells.
// Null only when memory runs out.
EKStyleSheet* RegisterStyleSheet(EKBookModel* book, const CWideString& name, bool* created);
// Appends the sheet's id, then (up to depth 4) its imports, depth first; a
// sheet already in the list is not listed again, nor are its imports.
void CollectSheetScope(const EKStyleSheet* sheet, std::vector<int32_t>& ids, int depth);
// Files `block` under each selector; true when at least one new rule took it
// (otherwise the caller frees it).
bool AddStyleRule(EKBookModel* book, EKStyleRecord* block, const std::vector<EKSelector>& selectors,
                  int32_t sheetId, int32_t order);
// The matched style of the last element of `chain` (root first): the empty
// style, one rule's block, or a cached merge.
EKStyleRecord* MatchElementStyle(EKBookModel* book, const std::vector<EKElementRecord*>& chain,
                                 const std::vector<int32_t>& pageSheets);
