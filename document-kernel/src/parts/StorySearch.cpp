// The search of a reflow story, one block at a time: the text of the
// block's text pieces, folded by case and script as asked, matched against
// the query's terms; each match with its block offsets and its context.
#include <algorithm>
#include <new>
#include <vector>

#include "parts/ReflowStory.h"
#include "parts/StorySearch.h"
#include "text/TextExtraction.h"
#include "zem/ZemResult.h"

namespace {

// The text of the block's text pieces (groups expanded) and, for each of
// its characters, the block offset it stands at.
struct SearchText {
    CWideString text;
    // Has one entry for each character of text; a match's index in the text is looked up here.
    std::vector<int32_t> offsets;
};

// Items other than text add no characters but still move the offset on. Pieces "ab", a picture of
// length 1 and "cd" give the text "abcd" with offsets 0, 1, 3, 4, so a match can run across the
// picture.
void AppendItems(const CQuirReflowItemList& items, SearchText& out)
{
    CQuirReflowItemList expanded;
    ExpandPieces(items, expanded);
    int32_t offset = 0;
    for (CQuirReflowItem* item : expanded) {
        if (!item)
            continue;
        if (item->GetKind() == QUIR_REFLOW_TEXT) {
            const CWideString& text = static_cast<const CQuirTextPiece*>(item)->text;
            for (int32_t k = 0; k < text.GetLength(); ++k) {
                out.text.AppendChar(text.GetAt(k));
                out.offsets.push_back(offset + k);
            }
        }
        offset += std::max(item->GetLength(), 0);
    }
}

bool AllAsciiAlnum(const char16_t* text)
{
    for (; *text; ++text)
        if (!IsAsciiAlnum(*text))
            return false;
    return true;
}

// Folds case and script as the request asks; a conversion that would change
// the length (a NUL inside the text) is not applied.
void Fold(CWideString& text, const StoryFindRequest& request)
{
    if (!request.matchCase)
        ToLower(text);
    if (request.simplifiedEqualsTraditional) {
        CWideString converted = text;
        ToSimplified(converted);
        // Positions found in the folded text index the source text and its offsets, so the lengths
        // must stay equal.
        if (converted.GetLength() == text.GetLength())
            text = converted;
    }
}

}  // namespace

// Searches one block per call and leaves position at the next block, whether or not anything
// matched. ZEM_E_FAIL means no match in this block, so the caller can go on; 2 means the position
// was not in the story and is back at the start; 3 means an empty query or no memory.
int32_t CQuirReflowStory::FindText(const StoryFindRequest* request, StoryPosition* position, StoryFindResult** results,
                                   int32_t* count)
{
    if (!request || !position || !results || !count)
        return ZEM_E_INVALID_ARG;
    *results = nullptr;
    *count = 0;
    if (!request->query || !*request->query)
        return 3;
    if (position->IsEnd() || position->block < 0 || !HasBlock(position->block)) {
        *position = StoryPosition {0, 0};
        return 2;
    }
    const int32_t block = position->block;
    const int32_t from = std::max(position->offset, 0);
    *position = StoryPosition {block + 1, 0};

    CWideString query(request->query);
    std::vector<CWideString> terms;
    if (request->splitWords)
        SplitWords(query, terms);
    else
        terms.push_back(query);
    // Judged on the whole query: "cat dog" holds a space, so the switch has no effect there even
    // when the words are split.
    const bool wholeWord = request->wholeWord && AllAsciiAlnum(request->query);

    SearchText source;
    if (const CQuirReflowItemList* items = GetBlockItems(block))
        AppendItems(*items, source);
    // A copy is folded because the context is cut from the source text as written.
    CWideString folded = source.text;
    Fold(folded, *request);
    for (CWideString& term : terms)
        Fold(term, *request);

    std::vector<StoryFindResult> found;
    const int32_t length = folded.GetLength();
    int32_t at = 0;
    for (;;) {
        const CWideString* term = nullptr;
        const int32_t match = FindFirstOf(folded, terms, at, term);
        if (match < 0 || !term)
            break;
        const int32_t matchLength = term->GetLength();
        const int32_t matchEnd = match + matchLength;
        if (wholeWord
            && ((match > 0 && IsAsciiAlnum(folded.GetAt(match - 1)))
                || (matchEnd < length && IsAsciiAlnum(folded.GetAt(matchEnd))))) {
            // Moves on by one character only, so a match overlapping the refused one is still
            // seen. For "cat" in "concat cat", index 3 is refused after the n and index 7 is
            // accepted.
            at = match + 1;
            continue;
        }
        // Accepted matches do not overlap: "aa" is found in "aaaa" at 0 and 2.
        at = matchEnd;
        if (source.offsets[size_t(match)] < from)
            continue;
        StoryFindResult result;
        result.start = StoryPosition {block, source.offsets[size_t(match)]};
        // One past the last character's own offset; the next entry could lie beyond a picture or
        // not exist. In the "ab", picture, "cd" case, "bc" runs from 1 to 4.
        result.end = StoryPosition {block, source.offsets[size_t(matchEnd - 1)] + 1};
        const int32_t n = request->contextLength;
        const int32_t contextStart = n < 0 ? match : std::max(0, match - n);
        // Room missing on the left goes to the right: a match of 4 at index 3 with 10 on each side
        // takes 24 characters from 0, which leaves 17 after it. The sum is 64-bit so that a large
        // length cannot overflow.
        const int64_t wanted = n < 0 ? matchLength : int64_t(matchLength) + 2 * int64_t(n);
        const int32_t contextLength = int32_t(std::min<int64_t>(wanted, length - contextStart));
        result.context = new (std::nothrow) char16_t[size_t(contextLength) + 1];
        if (!result.context) {
            // The results do not free their contexts themselves, so each one kept so far is
            // deleted here.
            for (StoryFindResult& kept : found)
                delete[] kept.context;
            return 3;
        }
        std::copy_n(source.text.GetText() + contextStart, contextLength, result.context);
        result.context[contextLength] = 0;
        result.contextLength = contextLength;
        result.matchStart = match - contextStart;
        result.matchLength = matchLength;
        found.push_back(result);
    }
    if (found.empty())
        return ZEM_E_FAIL;
    *results = new (std::nothrow) StoryFindResult[found.size()];
    if (!*results) {
        for (StoryFindResult& result : found)
            delete[] result.context;
        return 3;
    }
    std::copy(found.begin(), found.end(), *results);
    *count = int32_t(found.size());
    return ZEM_OK;
}

// Takes the array and the count as FindText gave them; a smaller count would leave contexts
// allocated.
void CQuirReflowStory::FreeFindResults(StoryFindResult* results, int32_t count)
{
    if (!results)
        return;
    for (int32_t i = 0; i < count; ++i)
        delete[] results[i].context;
    delete[] results;
}
