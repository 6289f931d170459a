#pragma once
// CEKVocabulary: the kernel's fixed word lists, built once per process and read
// without locks afterwards: the HTML and SVG tag table, ten attribute word
// lists, 32 CSS word lists and the colour names. Keys point at constant text
// of the kernel; every list compares whole words ignoring the case of A-Z.
#include "text/TextCompare.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <optional>

class CJOVBookPageParser;

// The base of the page parser's element actions; the tag table owns them.
// Actions hold constant parameters only: every page state lives in the parser.
class CEKXMLTagActionBase {
public:
    explicit CEKXMLTagActionBase(int32_t tagId) : m_tagId(tagId) {}
    virtual ~CEKXMLTagActionBase() = default;
    // attributes: name/value pairs ending with a null name.
    virtual void OnStart(CJOVBookPageParser*, const char16_t**) {}
    virtual void OnEnd(CJOVBookPageParser*) {}
    int32_t TagId() const { return m_tagId; }

protected:
    int32_t m_tagId;
};

struct EKTagEntry {
    int32_t tagId = 0;
    CEKXMLTagActionBase* action = nullptr;  // owned; null for tags without an action
};

struct EKColourEntry {
    int32_t alpha = 255;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

struct EKWideLessNoCase {
    bool operator()(const char16_t* a, const char16_t* b) const { return WideLessNoCase(a, b); }
};
struct EKRangeLessNoCase {
    bool operator()(const EKCharRange& a, const EKCharRange& b) const { return CompareRangeNoCase(a, b) > 0; }
};

// The attribute word lists by number.
enum EKAttributeList : int {
    EK_ATTR_HYPERLINK = 1,
    EK_ATTR_IMAGE = 2,
    EK_ATTR_COMMON = 3,
    EK_ATTR_SVG_SHAPE = 4,
    EK_ATTR_SVG_ELEMENT = 5,
    EK_ATTR_IMAGE_ALIGN = 6,
    EK_ATTR_LINK_TARGET = 7,
    EK_ATTR_LINK_ELEMENT = 8,
    EK_ATTR_FRAME = 9,
    EK_ATTR_CHARSET = 10,
};

inline constexpr int kCssWordLists = 32;
inline constexpr int kAttributeWordLists = 10;

// The CSS word lists by number.
enum EKCssList : int {
    EK_CSS_PROPERTIES = 0,
    EK_CSS_TEXT_ALIGN = 1,
    EK_CSS_FONT_SIZE = 2,
    EK_CSS_FONT_WEIGHT = 3,
    EK_CSS_FONT_STYLE = 4,
    EK_CSS_AT_RULES = 5,
    EK_CSS_PAGE_BREAK = 6,
    EK_CSS_TEXT_DECORATION = 7,
    EK_CSS_BACKGROUND_POSITION = 8,
    EK_CSS_TEXT_TRANSFORM = 9,
    EK_CSS_FONT_VARIANT = 10,
    EK_CSS_BACKGROUND_REPEAT = 11,
    EK_CSS_BACKGROUND_ATTACHMENT = 12,
    EK_CSS_BORDER_STYLE = 13,
    EK_CSS_TAGS = 14,
    EK_CSS_DISPLAY = 15,
    EK_CSS_WHITE_SPACE = 16,
    EK_CSS_DIRECTION = 17,
    EK_CSS_FLOAT = 18,
    EK_CSS_BORDER_WIDTH = 19,
    EK_CSS_UNICODE_BIDI = 20,
    EK_CSS_UNITS = 21,
    EK_CSS_GENERIC_FAMILIES = 22,
    EK_CSS_VERTICAL_ALIGN = 23,
    EK_CSS_LIST_STYLE_TYPE = 24,
    EK_CSS_LIST_STYLE_POSITION = 25,
    EK_CSS_BORDER_COLLAPSE = 26,
    EK_CSS_CAPTION_SIDE = 27,
    EK_CSS_EMPTY_CELLS = 28,
    EK_CSS_TABLE_LAYOUT = 29,
    EK_CSS_RUBY_POSITION = 30,
    EK_CSS_RUBY_ALIGN = 31,
};

class CEKVocabulary {
public:
    CEKVocabulary() = default;
    ~CEKVocabulary();
    CEKVocabulary(const CEKVocabulary&) = delete;
    CEKVocabulary& operator=(const CEKVocabulary&) = delete;

    std::map<const char16_t*, EKTagEntry, EKWideLessNoCase> tags;
    // The entries of `tags` by lower-case name, for FindTagEntry.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>()(name); }
    };
    std::unordered_map<std::u16string, const EKTagEntry*, NameHash, std::equal_to<>> tagIndex;
    std::size_t longestTag = 0;
    std::map<const char16_t*, int32_t, EKWideLessNoCase> attributes[kAttributeWordLists];  // lists 1-10 at 0-9
    std::map<EKCharRange, int32_t, EKRangeLessNoCase> cssWords[kCssWordLists];
    std::map<EKCharRange, EKColourEntry, EKRangeLessNoCase> colours;

    // Sets `word` (constant text) in CSS list `list`, replacing an earlier code.
    void SetCssWord(int list, const char16_t* word, int32_t code);
};

// The range of zero-terminated text (empty for null).
EKCharRange TextRange(const char16_t* text);

// Null when the name is null, empty or not a tag.
const EKTagEntry* FindTagEntry(const CEKVocabulary* registry, const char16_t* name);
const EKTagEntry* FindTagEntry(const char16_t* name);
// The code of `name` in attribute list 1-10.
std::optional<int32_t> LookupAttributeWord(int list, const char16_t* name);
// True with *code set when `range` is a word of CSS list `listIndex` (0-31).
bool LookupCssWord(const CEKVocabulary* registry, const EKCharRange& range, int listIndex, int32_t* code);
bool LookupCssWord(const EKCharRange& range, int listIndex, int32_t* code);
std::optional<EKColourEntry> LookupColourName(const EKCharRange& range);

// The registry of the process, or null before the kernel is initialised.
const CEKVocabulary* Vocabulary();

CEKVocabulary* BuildVocabulary();
void DestroyVocabulary(CEKVocabulary* registry);

// Creates the tag actions of the tag table (TagActions.cpp); a tag whose
// action cannot be made keeps none.
void BindTagActions(CEKVocabulary* registry);

// Filled from the tables of CssWordLists.cpp.
void FillCssWordLists(CEKVocabulary* registry);
void FillColourNames(CEKVocabulary* registry);
