/*
 * Builds the kernel's word tables and answers lookups in them. BuildVocabulary fills a registry
 * from the tables here and from the fill and bind functions, then indexes the tags by lower-case
 * name. The lookups only read the registry; those that take none as a parameter fetch the current
 * one through Vocabulary() and report a miss when it is null. Keys are pointers to constant text,
 * not copies. DestroyVocabulary deletes the registry together with its tag actions.
 */
#include "style/Vocabulary.h"

#include "kernel/ModuleState.h"

#include <algorithm>
#include <new>

namespace {

struct TagName {
    const char16_t* name;
    int32_t id;
};

// Tag ids are part of the data model (page pieces, structure records): never renumber.
const TagName kTags[] = {
    {u"a", 2},          {u"abbr", 3},        {u"acronym", 4},     {u"address", 5},      {u"applet", 6},
    {u"area", 7},       {u"b", 8},           {u"base", 9},        {u"basefont", 10},    {u"bdo", 11},
    {u"big", 12},       {u"blockquote", 13}, {u"body", 14},       {u"br", 15},          {u"button", 16},
    {u"caption", 17},   {u"center", 18},     {u"cite", 19},       {u"code", 20},        {u"col", 21},
    {u"colgroup", 22},  {u"dd", 23},         {u"del", 24},        {u"dfn", 25},         {u"dir", 26},
    {u"div", 27},       {u"dl", 28},         {u"dt", 29},         {u"em", 30},          {u"fieldset", 31},
    {u"font", 32},      {u"form", 33},       {u"frame", 34},      {u"frameset", 35},    {u"head", 36},
    {u"h1", 37},        {u"h2", 38},         {u"h3", 39},         {u"h4", 40},          {u"h5", 41},
    {u"h6", 42},        {u"hr", 43},         {u"html", 44},       {u"i", 45},           {u"iframe", 46},
    {u"img", 47},       {u"input", 48},      {u"ins", 49},        {u"kbd", 50},         {u"label", 51},
    {u"legend", 52},    {u"li", 53},         {u"link", 54},       {u"map", 55},         {u"menu", 56},
    {u"meta", 57},      {u"noframes", 58},   {u"noscript", 59},   {u"object", 60},      {u"ol", 61},
    {u"optgroup", 62},  {u"option", 63},     {u"p", 64},          {u"param", 65},       {u"pre", 66},
    {u"q", 67},         {u"s", 68},          {u"samp", 69},       {u"script", 70},      {u"select", 71},
    {u"small", 72},     {u"span", 73},       {u"strike", 74},     {u"strong", 75},      {u"style", 76},
    {u"sub", 77},       {u"sup", 78},        {u"table", 79},      {u"tbody", 80},       {u"td", 81},
    {u"textarea", 82},  {u"tfoot", 83},      {u"th", 84},         {u"thead", 85},       {u"title", 86},
    {u"tr", 87},        {u"tt", 88},         {u"u", 89},          {u"ul", 90},          {u"var", 91},
    {u"image", 92},     {u"rect", 93},       {u"circle", 94},     {u"ellipse", 95},     {u"line", 96},
    {u"polyline", 97},  {u"polygon", 98},    {u"path", 99},       {u"svg:image", 100},  {u"svg:rect", 101},
    {u"svg:circle", 102}, {u"svg:ellipse", 103}, {u"svg:line", 104}, {u"svg:polyline", 105},
    {u"svg:polygon", 106}, {u"svg:path", 107}, {u"svg", 108},     {u"svg:svg", 109},    {u"ruby", 110},
    {u"rt", 111},       {u"rb", 112},        {u"rp", 113},        {u"rtc", 114},        {u"rbc", 115},
};
// The ids run from 2 to 115 without a gap, hence 114 rows; selectors use 0 for any tag and 1 for
// an unknown one. The check catches a lost or added row, but not a wrong id.
static_assert(sizeof(kTags) / sizeof(kTags[0]) == 114);

// `list` counts from 1, and `code` has a meaning only within its list: `width` is 6 in lists 2, 3
// and 5 but 3 in list 4.
struct AttributeWord {
    int list;
    const char16_t* name;
    int32_t code;
};

const AttributeWord kAttributeWords[] = {
    {1, u"target", 4}, {1, u"href", 5},
    {2, u"width", 6}, {2, u"height", 7}, {2, u"align", 2},
    {3, u"class", 0}, {3, u"style", 1}, {3, u"align", 2}, {3, u"id", 3}, {3, u"width", 6}, {3, u"height", 7},
    {3, u"valign", 24}, {3, u"border", 25},
    {4, u"style", 0}, {4, u"x", 1}, {4, u"y", 2}, {4, u"width", 3}, {4, u"height", 4}, {4, u"rx", 5},
    {4, u"ry", 6}, {4, u"cx", 7}, {4, u"cy", 8}, {4, u"r", 9}, {4, u"x1", 10}, {4, u"y1", 11}, {4, u"x2", 12},
    {4, u"y2", 13}, {4, u"points", 14}, {4, u"d", 15}, {4, u"fill", 16}, {4, u"stroke", 17},
    {4, u"xlink:href", 22}, {4, u"transform", 23},
    {5, u"width", 6}, {5, u"height", 7}, {5, u"x", 17}, {5, u"y", 18}, {5, u"viewBox", 19},
    {5, u"enable-background", 20}, {5, u"xml:space", 21}, {5, u"xlink:href", 22}, {5, u"transform", 23},
    {5, u"preserveAspectRatio", 26},
    {6, u"baseline", 0}, {6, u"middle", 2}, {6, u"bottom", 3}, {6, u"texttop", 4}, {6, u"absbottom", 5},
    {6, u"absmiddle", 6}, {6, u"left", 7}, {6, u"right", 8},
    {7, u"_blank", 1}, {7, u"_parent", 2}, {7, u"_self", 3}, {7, u"_top", 4},
    {8, u"href", 5}, {8, u"rel", 8}, {8, u"type", 9},
    {9, u"frameborder", 10}, {9, u"noresize", 11}, {9, u"marginheight", 12}, {9, u"marginwidth", 13},
    {9, u"name", 14}, {9, u"scrolling", 15}, {9, u"src", 16},
    {10, u"gb2312", 936}, {10, u"gb-2312", 936}, {10, u"gb18030", 936}, {10, u"gb-18030", 936},
    {10, u"gbk", 936}, {10, u"big5", 950}, {10, u"shift-jis", 932}, {10, u"shift_jis", 932},
    {10, u"johab", 1361},
};

}  // namespace

// The tag table holds its actions by raw pointer, so they are freed here. `tagIndex` points at the
// same entries and owns nothing.
CEKVocabulary::~CEKVocabulary()
{
    for (auto& [name, entry] : tags) {
        delete entry.action;
        entry.action = nullptr;
    }
}

// The key stores the address of `word`, which must therefore outlive the registry. `list` is not
// checked and must lie in 0-31. For a word already present in any letter case, the old key stays
// and only its code changes.
void CEKVocabulary::SetCssWord(int list, const char16_t* word, int32_t code)
{
    cssWords[list][TextRange(word)] = code;
}

EKCharRange TextRange(const char16_t* text)
{
    if (!text)
        return {};
    const char16_t* end = text;
    while (*end)
        ++end;
    return {text, end};
}

// Folds the name into a stack buffer and searches by view, so no string is allocated: `DIV`
// becomes `div` and yields the entry with id 27.
const EKTagEntry* FindTagEntry(const CEKVocabulary* registry, const char16_t* name)
{
    if (!registry || !name || !*name)
        return nullptr;
    // Tag names are ASCII: lower-case the name into a buffer and ask the index.
    char16_t lower[32];
    std::size_t n = 0;
    for (; name[n]; ++n) {
        // Checked before each write, so the buffer cannot overflow and a name longer than every
        // tag is given up early. With a longest tag of 12 characters, such as `svg:polyline`, a
        // 13-character name stops at index 12.
        if (n >= registry->longestTag || n >= sizeof lower / sizeof lower[0])
            return nullptr;
        const char16_t c = name[n];
        lower[n] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    const auto found = registry->tagIndex.find(std::u16string_view(lower, n));
    return found == registry->tagIndex.end() ? nullptr : found->second;
}

const EKTagEntry* FindTagEntry(const char16_t* name)
{
    return FindTagEntry(Vocabulary(), name);
}

// A miss needs its own result because 0 is a real code, for example that of `class` in list 3.
std::optional<int32_t> LookupAttributeWord(int list, const char16_t* name)
{
    const CEKVocabulary* registry = Vocabulary();
    if (!registry || !name || list < 1 || list > kAttributeWordLists)
        return std::nullopt;
    // Attribute lists are numbered from 1 but stored from 0; CSS lists use their number directly
    // as the index.
    const auto& words = registry->attributes[list - 1];
    const auto found = words.find(name);
    if (found == words.end())
        return std::nullopt;
    return found->second;
}

// On a miss *code keeps its earlier value, so callers must test the result. `code` may be null
// when only membership matters. This overload also works on a registry that the module does not
// hold.
bool LookupCssWord(const CEKVocabulary* registry, const EKCharRange& range, int listIndex, int32_t* code)
{
    if (!registry || listIndex < 0 || listIndex >= kCssWordLists)
        return false;
    // The map's comparator treats all empty or reversed ranges as equal to one another, so they
    // are turned away before the search.
    if (!range.begin || !range.end || range.begin >= range.end)
        return false;
    const auto& words = registry->cssWords[listIndex];
    const auto found = words.find(range);
    if (found == words.end())
        return false;
    if (code)
        *code = found->second;
    return true;
}

bool LookupCssWord(const EKCharRange& range, int listIndex, int32_t* code)
{
    return LookupCssWord(Vocabulary(), range, listIndex, code);
}

std::optional<EKColourEntry> LookupColourName(const EKCharRange& range)
{
    const CEKVocabulary* registry = Vocabulary();
    if (!registry || !range.begin || !range.end || range.begin >= range.end)
        return std::nullopt;
    const auto found = registry->colours.find(range);
    if (found == registry->colours.end())
        return std::nullopt;
    return found->second;
}

const CEKVocabulary* Vocabulary()
{
    return EKModule().vocabulary;
}

// Gives the caller a complete registry or null, never a partly filled one. The order of the steps
// matters: tag entries, then their actions, then the index over them.
CEKVocabulary* BuildVocabulary()
{
    auto* registry = new (std::nothrow) CEKVocabulary;
    if (!registry)
        return nullptr;
    try {
        FillColourNames(registry);
        FillCssWordLists(registry);
        for (const TagName& tag : kTags) {
            // This assignment resets the action to null, so it has to run before BindTagActions;
            // afterwards it would drop the pointers to bound actions.
            registry->tags[tag.name] = EKTagEntry{tag.id, nullptr};
            registry->SetCssWord(EK_CSS_TAGS, tag.name, tag.id);
        }
        // `a:link` shares code 2 with `a` in the CSS tag list, but it gets no entry in the tag
        // table and FindTagEntry does not learn it from here.
        registry->SetCssWord(EK_CSS_TAGS, u"a:link", 2);
        BindTagActions(registry);
        // The index keeps addresses of map entries. Nodes of a std::map do not move, so these stay
        // valid as long as no tag is erased.
        for (const auto& [name, entry] : registry->tags) {
            std::u16string lower(name);
            // Must fold exactly as FindTagEntry does, since the index compares names by exact
            // match.
            for (char16_t& c : lower)
                if (c >= u'A' && c <= u'Z')
                    c = static_cast<char16_t>(c + 32);
            registry->longestTag = std::max(registry->longestTag, lower.size());
            registry->tagIndex.emplace(std::move(lower), &entry);
        }
        for (const AttributeWord& word : kAttributeWords)
            registry->attributes[word.list - 1][word.name] = word.code;
    } catch (const std::bad_alloc&) {
        // The destructor also frees the actions bound before memory ran out.
        delete registry;
        return nullptr;
    }
    return registry;
}

void DestroyVocabulary(CEKVocabulary* registry)
{
    delete registry;
}
