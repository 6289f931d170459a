#pragma once
// CJOVPageStyleParser: a small CSS tokenizer that turns style sheets, style
// elements and style attributes into rules of the book's style store, follows
// @import, reads @font-face rules and @media blocks for the screen.
#include "style/Declarations.h"
#include "style/StyleStore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COCFContainer;

// A compound of a selector as written, and the combinator after it (0 for the subject).
struct EKSelectorCompound {
    EKCharRange text;
    int32_t combinator = 0;
};

// One rule as the parser ended it, before the style store takes its block.
struct EKParsedRule {
    bool fontFace = false;
    std::vector<EKSelector> selectors;  // empty for a font-face rule
    std::vector<std::vector<EKSelectorCompound>> compounds;  // of each selector
    std::vector<EKDeclarationSlot> declarations;
    const EKStyleRecord* block = nullptr;  // null for a font-face rule
    int32_t scope = 0;
    int32_t order = 0;                      // -1 for a font-face rule
};

class CJOVPageStyleParser {
public:
    // Style text in memory (style elements, attributes, the built-in sheet):
    // 7208 without a book, 1 for null text, 7215 for empty text, else 0.
    // @import is ignored here.
    int32_t ParseStyleText(EKBookModel* book, const char16_t* text, const CWideString& basePath, int32_t scope);
    // The sheet's file through the container, scope = the sheet's id: 0, or
    // 7208 (missing argument), 7211 (not read), 7212 (not decoded or empty),
    // 7215 (text starts with U+0000). Sheets first met through @import are
    // appended to `importQueue`.
    int32_t ParseStyleSheet(COCFContainer* container, EKStyleSheet* sheet, EKBookModel* book,
                            std::vector<EKStyleSheet*>* importQueue);

    // Told of every rule the parser ends (epubdump and the tests).
    std::function<void(const EKParsedRule&)> onRule;

private:
    void Parse(std::u16string& text);
    bool AtRule(const std::u16string& text, std::size_t& at, std::size_t& tokenStart);
    void EndRule(const EKCharRange& selector, const std::vector<EKDeclarationSlot>& slots, int32_t& order);
    void EndFontFace(const std::vector<EKDeclarationSlot>& slots);
    void Clear();

    EKStyleSheet* m_sheet = nullptr;
    EKBookModel* m_book = nullptr;
    int32_t m_scope = 0;
    const CWideString* m_basePath = nullptr;
    std::vector<EKStyleSheet*>* m_importQueue = nullptr;
};

// Selectors of a selector group ("h1, div > p.x"): subject tag and key, and
// the compounds to the left, nearest first, with their combinators.
// With `compounds`, the compounds of each selector as written.
std::vector<EKSelector> ParseSelectorGroup(const EKCharRange& text,
                                           std::vector<std::vector<EKSelectorCompound>>* compounds = nullptr);

// The text of a style sheet file: UTF-8, or UTF-16 after an FF FE or FE FF
// mark; a mark never stays in the text. False when the bytes do not decode.
bool DecodeStyleSheet(const uint8_t* data, std::size_t size, std::u16string& text);
