/*
 * Files a book's style rules in buckets and works out the merged style of an element from them.
 * AddStyleRule picks a bucket by the selector's key and tag, and an index over bucket, sheet and
 * ancestor steps lets a repeated selector merge into the rule it already has. MatchElementStyle
 * gathers the fitting rules from the buckets through Collect, merges them from weakest to
 * strongest and caches the result under the list of rule ids. Both work on book->styles and draw
 * record ids from the book, so an id in a cache key names one record.
 */
#include "style/StyleStore.h"

#include "package/BookModel.h"
#include "style/FontFaces.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <new>

namespace {

struct Candidate {
    int64_t priority;
    EKStyleRecord* block;
};

// The index key of a rule: its bucket, its sheet and its ancestor steps
// (tags, combinators and keys; a child step never joins a descendant step,
// whose joined rule would keep only one of the two).
std::u16string RuleKey(const EKRuleBucket* bucket, int32_t sheetId, const std::vector<EKSelectorStep>& steps)
{
    std::u16string key;
    // Fixed-width numbers, low 16 bits first, keep neighbouring fields from running together:
    // 0x12345 becomes 0x2345, 0x0001, 0, 0. A step's key text is preceded by its length for the
    // same reason.
    auto number = [&key](uint64_t value) {
        for (int i = 0; i < 4; ++i)
            key += static_cast<char16_t>((value >> (16 * i)) & 0xFFFF);
    };
    // The bucket's address stands for the subject's tag and key, so a bucket must not move while
    // the index holds keys made from it.
    number(reinterpret_cast<uintptr_t>(bucket));
    number(static_cast<uint32_t>(sheetId));
    for (const EKSelectorStep& step : steps) {
        number(static_cast<uint32_t>(step.tag));
        number(static_cast<uint32_t>(step.combinator));
        number(static_cast<uint32_t>(step.key.GetLength()));
        key.append(step.key.GetText(), static_cast<std::size_t>(step.key.GetLength()));
    }
    return key;
}

// Makes the bucket when it is missing, so it serves adding rules; matching looks up with find and
// adds no buckets. Tag 0 means the selector names no tag, and with no key either the rule goes to
// the universal bucket.
EKRuleBucket* BucketFor(EKStyleStore& store, const EKSelector& selector)
{
    if (!selector.key.IsEmpty()) {
        EKKeyEntry& entry = store.keys[selector.key];
        return selector.tag != 0 ? &entry.byTag[selector.tag] : &entry.general;
    }
    return selector.tag != 0 ? &store.tags[selector.tag] : &store.universal;
}

bool HasFamilies(const EKStyleRecord* record)
{
    return record->font && !record->font->families.empty();
}

bool Fits(const EKSelectorStep& step, const EKElementRecord* element)
{
    if (!element)
        return false;
    if (step.tag != 0 && step.tag != element->tagId)
        return false;
    if (step.key.IsEmpty())
        return true;
    for (const EKSelectorKey& key : element->selectorKeys)
        if (key.key.IsEqual(step.key))
            return true;
    return false;
}

// Matches the ancestor steps of a rule against the chain; *matchedAt is the
// ancestor index (0 = parent) of the last descendant or child step that
// matched, -1 when every step was a sibling step.
bool MatchSteps(const std::vector<EKSelectorStep>& steps, const std::vector<EKElementRecord*>& chain,
                int* matchedAt)
{
    const int n = static_cast<int>(chain.size());
    if (n < 2)
        return false;
    // Ancestor index i is chain[n - 2 - i]; -1 the element itself.
    auto ancestor = [&](int i) { return chain[static_cast<std::size_t>(n - 2 - i)]; };
    // For a chain of html, body and p, n is 3: ancestor(0) is body, and root is 1, the index of
    // html.
    const int root = n - 2;
    int current = -1;
    // Counts the sibling steps since the last ancestor step, starting at -1. With three closed
    // children the first '+' step tests index 2, and a second '+' right after it tests index 1.
    int k = -1;
    int lastAt = -1;
    bool previousMatched = true;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const EKSelectorStep& step = steps[s];
        bool noCandidate = false;
        bool matched = false;
        if (step.combinator == '+' || step.combinator == '~') {
            ++k;
            const EKElementRecord* parent = current + 1 <= root ? ancestor(current + 1) : nullptr;
            const int count = parent ? static_cast<int>(parent->closedChildren.size()) : 0;
            if (count < k + 1) {
                noCandidate = true;
            } else if (step.combinator == '+') {
                matched = Fits(step, parent->closedChildren[static_cast<std::size_t>(count - 1 - k)]);
            } else {
                for (int j = count - 1 - k; j >= 0 && !matched; --j)
                    matched = Fits(step, parent->closedChildren[static_cast<std::size_t>(j)]);
            }
        } else if (current >= root) {
            noCandidate = true;
        } else {
            const int last = step.combinator == '>' ? current + 1 : root;
            for (int i = current + 1; i <= last; ++i) {
                if (Fits(step, ancestor(i))) {
                    // Later steps go on from this ancestor, and sibling steps start again from the
                    // last closed child of its parent.
                    current = i;
                    lastAt = i;
                    k = -1;
                    matched = true;
                    break;
                }
            }
        }
        if (noCandidate)
            matched = s > 0 && previousMatched;
        if (!matched)
            return false;
        previousMatched = matched;
    }
    *matchedAt = lastAt;
    return true;
}

// Counts from 1 so that 0 can mean a sheet the page does not use. The first occurrence in the list
// decides, and a later position ranks higher.
int SheetRank(int32_t sheetId, const std::vector<int32_t>& pageSheets)
{
    const auto found = std::find(pageSheets.begin(), pageSheets.end(), sheetId);
    return found == pageSheets.end() ? 0 : static_cast<int>(found - pageSheets.begin()) + 1;
}

// Rules of a bucket from the last to the first, each inserted by descending
// priority among the entries of the current run (from runStart on), later
// finds before earlier ones of equal priority.
void Collect(const EKRuleBucket& bucket, const std::vector<EKElementRecord*>& chain,
             const std::vector<int32_t>& pageSheets, std::vector<Candidate>& list, std::size_t runStart)
{
    for (auto rule = bucket.rbegin(); rule != bucket.rend(); ++rule) {
        const EKStyleRule& r = **rule;
        if (!r.block)
            continue;
        int64_t rank = 0;
        // Rules with sheet id 0 apply whatever sheets the page uses and keep rank 0; rules of a
        // sheet outside the page's list are passed over.
        if (r.sheetId != 0) {
            rank = SheetRank(r.sheetId, pageSheets);
            if (rank == 0)
                continue;
        }
        // The sheet's rank outweighs the order as long as orders stay below 65536: rank 2 with
        // order 5 gives 131077, rank 1 with order 300 gives 65836.
        int64_t priority = rank * 65536 + r.order;
        if (!r.ancestors.empty()) {
            int at = -1;
            if (!MatchSteps(r.ancestors, chain, &at))
                continue;
            // Rules with ancestor steps outrank those without in the same run. The top part grows
            // as the last matched ancestor comes closer: in a chain of 4 the parent (0) gives 4,
            // the grandparent (1) gives 3, and sibling steps alone (-1) give 5. On a tie the
            // number of steps decides, then rank and order.
            priority += (static_cast<int64_t>(chain.size()) - at) * (int64_t{1} << 48) +
                        static_cast<int64_t>(r.ancestors.size()) * (int64_t{1} << 32);
        }
        std::size_t at = runStart;
        while (at < list.size() && list[at].priority > priority)
            ++at;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Candidate{priority, r.block});
    }
}

}  // namespace

// idMap owns rule blocks and merged styles alike. matchedCache points to the same records, so it
// must not be freed as well.
EKStyleStore::~EKStyleStore()
{
    for (auto& [id, record] : idMap)
        DeleteStyle(record);
    for (EKStyleRecord* record : computed)
        DeleteStyle(record);
}

EKStyleSheet* RegisterStyleSheet(EKBookModel* book, const CWideString& name, bool* created)
{
    if (created)
        *created = false;
    if (!book)
        return nullptr;
    try {
        auto& slot = book->styles.sheets[name];
        // The slot is empty when the name is new or when an earlier allocation for it failed. A
        // name met again returns the same sheet with the same id.
        if (!slot) {
            slot = std::make_unique<EKStyleSheet>();
            slot->id = book->NextId();
            slot->name = name;
            if (created)
                *created = true;
        }
        return slot.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CollectSheetScope(const EKStyleSheet* sheet, std::vector<int32_t>& ids, int depth)
{
    // Listing a sheet once keeps the first occurrence, the one that ranks, and
    // keeps sheets that import each other many times from multiplying the list.
    if (!sheet || std::find(ids.begin(), ids.end(), sheet->id) != ids.end())
        return;
    ids.push_back(sheet->id);
    // Starting from depth 0, a sheet five imports down is still listed but its own imports are not
    // followed.
    if (depth > 4)
        return;
    for (const EKStyleSheet* imported : sheet->imports)
        CollectSheetScope(imported, ids, depth + 1);
}

// Returns true when the store has taken the block over; on false, as when each selector was merged
// into an existing rule, the block still belongs to the caller.
bool AddStyleRule(EKBookModel* book, EKStyleRecord* block, const std::vector<EKSelector>& selectors,
                  int32_t sheetId, int32_t order)
{
    if (!book || !block)
        return false;
    EKStyleStore& store = book->styles;
    bool taken = false;
    for (const EKSelector& selector : selectors) {
        EKRuleBucket* bucket = BucketFor(store, selector);
        const std::u16string key = RuleKey(bucket, sheetId, selector.ancestors);
        const auto indexed = store.ruleIndex.find(key);
        EKStyleRule* same = indexed == store.ruleIndex.end() ? nullptr : indexed->second;
        EKStyleRecord* target = nullptr;
        if (same && same->block) {
            // Noted before the merge, which may give the rule its first font group. Where a font
            // was there already, the old faces are dropped and resolved again below for the merged
            // families. A selector repeated in one group, as in "p, p", meets its own block here,
            // and MergeGroup leaves identical groups alone.
            const bool hadFont = same->block->font != nullptr;
            MergeStyle(same->block, block, EKMergeMode::Override);
            if (block->font && hadFont && HasFamilies(same->block))
                same->block->font->faces.clear();
            target = same->block;
        } else {
            // The first rule made keeps the block itself and later ones get clones, since each
            // rule's record has its own id and is deleted once through idMap.
            EKStyleRecord* record = taken ? CloneStyle(block, 0) : block;
            if (!record)
                continue;
            auto rule = std::make_unique<EKStyleRule>();
            rule->sheetId = sheetId;
            rule->order = order;
            rule->ancestors = selector.ancestors;
            rule->block = record;
            record->id = book->NextId();
            record->key.assign(1, record->id);
            store.idMap[record->id] = record;
            store.matchedCache[record->key] = record;
            // Taken before the rule is moved into the bucket: the object stays where it is on the
            // heap, while the local pointer becomes null.
            store.ruleIndex[key] = rule.get();
            bucket->push_back(std::move(rule));
            taken = true;
            target = record;
        }
        if (HasFamilies(target))
            ResolveFontFaces(book, target->font, nullptr, false);
    }
    return taken;
}

// The chain ends with the element itself, its parent just before it. The result belongs to the
// store or the module, so the caller must not delete it.
EKStyleRecord* MatchElementStyle(EKBookModel* book, const std::vector<EKElementRecord*>& chain,
                                 const std::vector<int32_t>& pageSheets)
{
    EKStyleRecord* empty = EmptyStyle();
    if (!book || chain.empty() || !chain.back())
        return empty;
    const EKStyleStore& store = book->styles;
    const EKElementRecord& element = *chain.back();
    // Reused from call to call: matching runs once per element of every page.
    static thread_local std::vector<Candidate> list;
    list.clear();
    const auto& keys = element.selectorKeys;
    // Keys of one group must stand next to each other; the same group number further on would
    // start new runs. Earlier runs win over later ones, so the tag and universal buckets,
    // collected last, are the weakest.
    for (std::size_t first = 0; first < keys.size();) {
        std::size_t end = first;
        while (end < keys.size() && keys[end].group == keys[first].group)
            ++end;
        // One run for the tag-qualified buckets of the group, one for its general ones.
        std::size_t run = list.size();
        for (std::size_t i = first; i < end; ++i) {
            const auto entry = store.keys.find(keys[i].key);
            if (entry == store.keys.end() || element.tagId == 0)
                continue;
            const auto bucket = entry->second.byTag.find(element.tagId);
            if (bucket != entry->second.byTag.end())
                Collect(bucket->second, chain, pageSheets, list, run);
        }
        run = list.size();
        for (std::size_t i = first; i < end; ++i) {
            const auto entry = store.keys.find(keys[i].key);
            if (entry != store.keys.end())
                Collect(entry->second.general, chain, pageSheets, list, run);
        }
        first = end;
    }
    if (element.tagId != 0) {
        const auto bucket = store.tags.find(element.tagId);
        if (bucket != store.tags.end())
            Collect(bucket->second, chain, pageSheets, list, list.size());
    }
    Collect(store.universal, chain, pageSheets, list, list.size());

    if (list.empty())
        return empty;
    if (list.size() == 1)
        return list.front().block;
    static thread_local std::vector<int32_t> key;
    key.clear();
    // Ids from weakest to strongest, the order of the merge below, so elements that match the same
    // rules in the same order share one merged record.
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry)
        key.push_back(entry->block->id);
    if (const auto cached = book->styles.matchedCache.find(key); cached != book->styles.matchedCache.end())
        return cached->second;
    EKStyleRecord* merged = CloneStyle(nullptr, 0);
    if (!merged)
        return empty;
    // Weakest first with Override, so the front of the list wins: for A, B, C the merge takes C,
    // then B, then A, and a property set in both A and C ends with A's value.
    for (auto entry = list.rbegin(); entry != list.rend(); ++entry) {
        const bool hadFont = merged->font != nullptr;
        MergeStyle(merged, entry->block, EKMergeMode::Override);
        if (entry->block->font && hadFont && HasFamilies(merged))
            merged->font->faces.clear();
        if (HasFamilies(merged))
            ResolveFontFaces(book, merged->font, nullptr, false);
    }
    try {
        merged->id = book->NextId();
        merged->key = key;
        book->styles.idMap[merged->id] = merged;
        book->styles.matchedCache[key] = merged;
    } catch (const std::bad_alloc&) {
        DeleteStyle(merged);
        return empty;
    }
    return merged;
}
