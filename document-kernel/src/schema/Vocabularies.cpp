/*
 * Turns the words and numeric codes of schema values into the integers the model stores. Two
 * converters plug into schema items: one looks text up in kLists through LookupWord, the other
 * normalises numbers through MapCode. Unrecognised input still converts, to the list's fallback or
 * to 0; conversion fails only for null pointers or a value of the wrong kind. The tables are
 * constant, and a converter holds just the vocabulary or table it was made for.
 */
#include "schema/Vocabularies.h"

#include <string>

#include "base/NumberParse.h"
#include "storage/SaxHandler.h"

namespace {

struct Word {
    const char16_t* text;
    int32_t value;
};

// The array is zero-filled after its last word, and that null text ends the scans, so a list may
// hold at most 21 words. The section types use all 21; one more would leave no end marker.
struct WordList {
    Word words[22];  // ends at the first null text
    // Result for a word not in the list. It may equal a listed value: an unknown radio mark gives
    // 3, the same as Circle, so the number alone does not tell whether the word was known.
    int32_t other;
};

// Indexed directly by QuirVocabulary, so the rows must stay in the enum's order. Order within a
// row matters where words share a value: QUIR_A, QUIR_A-1 and OFD all read as 1, and
// VocabularyWordOf gives back QUIR_A because it comes first.
const WordList kLists[QUIR_VOCAB_COUNT] = {
    {{{u"QUIR_Full", 16}, {u"QUIR_A", 1}, {u"QUIR_A-1", 1}, {u"OFD", 1}, {u"QUIR_P", 2}, {u"QUIR_I", 4}, {u"QUIR_M", 8}}, 0},  // Subset
    {{{u"XDA", 1}}, 0},  // Physical model
    {{{u"Fixed", 0}, {u"Reflow", 1}}, 0},  // Reading mode
    {{{u"Small", 0}, {u"Medium", 1}, {u"Large", 2}}, 2},  // Screen size
    {{{u"XYZ", 1}, {u"Fit", 2}, {u"FitH", 3}, {u"FitV", 4}, {u"FitR", 5}}, 0},  // Destination type
    {{{u"Win", 0}, {u"Mac", 1}, {u"Unix", 2}}, 0},  // Operating system
    {{{u"None", 0}, {u"InvertContent", 1}, {u"InvertBorder", 2}}, 0},  // Highlight mode
    {{{u"ME", 1}, {u"MX", 2}, {u"LMD", 3}, {u"LMU", 4}, {u"RMD", 5}, {u"RMU", 6}, {u"FO", 7}, {u"FL", 8}, {u"DO", 9}, {u"WC", 10}, {u"WS", 11}, {u"DS", 12}, {u"WP", 13}, {u"DP", 14}, {u"FWC", 15}, {u"FDC", 16}}, 0},  // Action event
    {{{u"Play", 0}, {u"Stop", 1}, {u"Pause", 2}, {u"Resume", 3}}, 0},  // Movie operation
    {{{u"JavaScript", 0}}, 0},  // Script language
    {{{u"Body", 4}, {u"Annotation", 0}, {u"Form", 1}, {u"Foreground", 2}, {u"Background", 5}}, 3},  // Layer type
    {{{u"Reflow", 0}, {u"ReflowAsBlock", 1}, {u"NotReflow", 2}}, 0},  // Reflow flag
    {{{u"CanvasLayout", 0}, {u"HorizonLayout", 1}, {u"VerticalLayout", 2}, {u"WrapLayout", 3}}, 2},  // Layout
    {{{u"Text", 1}, {u"Note", 2}, {u"Link", 3}, {u"Path", 4}, {u"Highlight", 6}, {u"Stamp", 10}, {u"Attachment", 12}, {u"Watermark", 13}}, 0},  // Annotation type
    {{{u"GRAY", 1}, {u"RGB", 2}, {u"ARGB", 3}, {u"SCRGB", 4}, {u"CMYK", 5}, {u"ACMYK", 6}}, 0},  // Colour space type
    {{{u"NonZero", 1}, {u"Even-Odd", 2}}, 1},  // Fill rule
    {{{u"Direct", 0}, {u"Reflect", 2}, {u"Repeat", 1}}, 0},  // Shading map type
    {{{u"Column", 2}, {u"Row", 1}, {u"RowAndColumn", 3}}, 0},  // Pattern reflection
    {{{u"Speaker", 1}, {u"Song", 2}}, 1},  // Audio icon
    {{{u"X509", 1}}, 1},  // Certificate type
    {{{u"Binary", 1}, {u"Standard", 2}}, 1},  // Signature type
    {{{u"MD5", 1}, {u"SHA-1", 2}, {u"SHA-256", 3}, {u"AES-128-CTR", 4}, {u"AES-128-CBC", 5}, {u"ECDSA", 6}, {u"RSA", 7}}, 0},  // Algorithm
    {{{u"Foreground", 0}, {u"Background", 1}}, 0},  // Template layer
    {{{u"Symbol", 0}, {u"UCS-2", 1}, {u"ShiftJIS", 2}, {u"PRC", 3}, {u"Big5", 4}}, 1},  // Font encoding
    {{{u"DecimalArabicNumeral", 0}, {u"SimpleChineseNumeral", 1}, {u"TraditionalChineseNumeral", 2}, {u"UppercaseChineseNumeral", 3}, {u"LowercaseChineseNumeral", 4}, {u"UppercaseRomanNumeral", 5}, {u"LowercaseRomanNumeral", 6}, {u"UppercaseLetter", 7}, {u"LowercaseLetter", 8}}, 0},  // Page number style
    {{{u"Left", 0}, {u"Middle", 1}, {u"Right", 2}, {u"Justify", 3}}, 0},  // Horizontal alignment
    {{{u"Top", 0}, {u"Middle", 1}, {u"Bottom", 2}}, 1},  // Vertical alignment
    {{{u"Raised", 0}, {u"Sunken", 1}, {u"Flat", 2}}, 0},  // Border appearance
    {{{u"None", 0}, {u"Solid", 1}, {u"Dash", 2}}, 1},  // Border line
    {{{u"Push", 0}, {u"Inverted", 1}}, 1},  // Button highlighting
    {{{u"SolidCircle", 0}, {u"SolidSquare", 1}, {u"SunkenCircle", 2}, {u"SunkenSquare", 3}}, 1},  // Check box shape
    {{{u"Check", 0}, {u"Cross", 1}, {u"Star", 2}, {u"Circle", 3}}, 0},  // Check box mark
    {{{u"SolidCircle", 0}, {u"SolidSquare", 1}, {u"SunkenCircle", 2}, {u"SunkenSquare", 3}}, 0},  // Radio shape
    {{{u"Check", 0}, {u"Cross", 1}, {u"Star", 2}, {u"Circle", 3}}, 3},  // Radio mark
    {{{u"XHTML", 0}}, 0},  // Rich text content
    {{{u"Text", 0}, {u"Graph", 1}, {u"Image", 2}, {u"Table", 3}, {u"List", 4}, {u"Heading", 5}, {u"Header", 6}, {u"Footer", 7}, {u"FootNote", 8}, {u"TableNote", 9}, {u"FigureNote", 10}, {u"Formula", 11}, {u"Quote", 12}, {u"Link", 13}, {u"Superscript", 14}, {u"Subscript", 15}, {u"SubParagraph", 16}, {u"Ruby", 17}}, 0},  // Piece type
    {{{u"Left", 0}, {u"Right", 1}, {u"Center", 2}}, 0},  // Piece alignment
    {{{u"Around", 0}, {u"Alone", 1}, {u"Follow", 2}}, 1},  // Wrapping
    {{{u"Space", 1}, {u"Tab", 2}, {u"NewLine", 3}, {u"NewParagraph", 4}, {u"NewPage", 5}}, 0},  // Marker type
    {{{u"Body", 0}, {u"Heading", 1}, {u"List", 2}, {u"Table", 3}, {u"Reference", 4}, {u"Acknowledgements", 5}, {u"Bibliography", 6}, {u"Colophon", 7}, {u"CopyrightPage", 8}, {u"Cover", 9}, {u"Dedication", 10}, {u"Epigraph", 11}, {u"Foreword", 12}, {u"Glossary", 13}, {u"Index", 14}, {u"ListOfIllustrations", 15}, {u"ListOfTables", 16}, {u"Notes", 17}, {u"Preface", 18}, {u"TableOfContents", 19}, {u"TitlePage", 20}}, 0},  // Section type
    {{{u"Normal", 0}, {u"Italic", 1}}, 0},  // Font style
    {{{u"Normal", 0}, {u"Bold", 1}}, 0},  // Font weight
    {{{u"Left", 0}, {u"Right", 1}, {u"Center", 2}, {u"Justify", 3}}, 0},  // Text alignment
    {{{u"Center", 0}, {u"Left", 1}, {u"Right", 2}, {u"DistributeLetter", 3}, {u"DistributeSpace", 4}}, 0},  // Ruby alignment
    {{{u"Before", 0}, {u"After", 1}}, 0},  // Ruby position
    {{{u"Click", 1}, {u"Sequence", 2}, {u"Parallel", 3}}, 0},  // Animation trigger
    {{{u"Remove", 0}, {u"Freeze", 1}}, 0},  // Animation fill
    {{{u"Replace", 0}, {u"Sum", 1}}, 0},  // Animation additive
    {{{u"None", 0}, {u"Sum", 1}}, 0},  // Animation accumulate
    {{{u"Auto", 1}, {u"AutoReverse", 2}, {u"Fixed", 3}}, 3},  // Motion rotation
};

// Folds only A to Z, so matching does not depend on the locale and other letters must match
// exactly.
char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualFolded(const char16_t* a, const char16_t* b)
{
    for (; *a && *b; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    // True only if both words end together: Fit against FitH compares the terminator with H and
    // fails.
    return *a == *b;
}

void FormatIntegerText(int32_t value, CWideString& text)
{
    std::string digits = std::to_string(value);
    text.AssignText(std::u16string(digits.begin(), digits.end()).c_str());
}

// The storage must be an int32_t, except for the layer type vocabulary, which needs a
// QuirLayerType. A void pointer cannot be checked, so the accessor bound beside this converter has
// to supply the right one.
class CWordConverter final : public IQuirSchemaConverter {
public:
    explicit CWordConverter(QuirVocabulary vocabulary) : m_vocabulary(vocabulary) {}
    int32_t Convert(void* storage, const SaxValue* value) override
    {
        if (!storage || !value || value->kind != SAX_VALUE_TEXT)
            return 5;
        const char16_t* text = value->text ? value->text : u"";
        int32_t result = LookupWord(m_vocabulary, text);
        if (m_vocabulary != QUIR_VOCAB_LAYER_TYPE) {
            *static_cast<int32_t*>(storage) = result;
            return 0;
        }
        auto* layer = static_cast<QuirLayerType*>(storage);
        layer->type = result;
        // LookupWord returns only a number, so the words are scanned again to see whether the text
        // was listed. Draft gives type 3 and is kept as customName; FORM gives type 1 and leaves
        // customName as it was.
        bool known = false;
        for (const Word* word = kLists[QUIR_VOCAB_LAYER_TYPE].words; word->text; ++word)
            known = known || EqualFolded(text, word->text);
        if (!known)
            layer->customName.AssignText(text);
        return 0;
    }

    bool Format(const void* storage, CWideString& text, const char*& form) const override
    {
        if (!storage)
            return false;
        int32_t value = m_vocabulary == QUIR_VOCAB_LAYER_TYPE ? static_cast<const QuirLayerType*>(storage)->type
                                                              : *static_cast<const int32_t*>(storage);
        // Writes the stored number, not the word: Mac comes out as 1, with form set to "word".
        FormatIntegerText(value, text);
        form = "word";
        return true;
    }

private:
    QuirVocabulary m_vocabulary;
};

// Takes a number as an integer value or as text to parse, and stores only what MapCode lets
// through.
class CCodeConverter final : public IQuirSchemaConverter {
public:
    explicit CCodeConverter(QuirCodeTable table) : m_table(table) {}
    int32_t Convert(void* storage, const SaxValue* value) override
    {
        if (!storage || !value)
            return 5;
        int32_t code;
        if (value->kind == SAX_VALUE_INT)
            code = value->integer;
        else if (value->kind == SAX_VALUE_TEXT)
            code = ParseIntW(value->text);
        else
            return 5;
        *static_cast<int32_t*>(storage) = MapCode(m_table, code);
        return 0;
    }

    bool Format(const void* storage, CWideString& text, const char*& form) const override
    {
        if (!storage)
            return false;
        FormatIntegerText(*static_cast<const int32_t*>(storage), text);
        form = "code";
        return true;
    }

private:
    QuirCodeTable m_table;
};

}  // namespace

// Ignores ASCII case, so ofd as a subset gives 1. A null word gives the list's fallback, but a
// vocabulary out of range gives 0, since there is no list to ask.
int32_t LookupWord(QuirVocabulary vocabulary, const char16_t* word)
{
    if (vocabulary < 0 || vocabulary >= QUIR_VOCAB_COUNT)
        return 0;
    const WordList& list = kLists[vocabulary];
    if (word)
        for (const Word* entry = list.words; entry->text; ++entry)
            if (EqualFolded(word, entry->text))
                return entry->value;
    return list.other;
}

// Returns the first word with the value, as static text that must not be freed. Null means no word
// has it, as for layer type 3, the fallback for custom layers.
const char16_t* VocabularyWordOf(QuirVocabulary vocabulary, int32_t value)
{
    if (vocabulary < 0 || vocabulary >= QUIR_VOCAB_COUNT)
        return nullptr;
    for (const Word* entry = kLists[vocabulary].words; entry->text; ++entry)
        if (entry->value == value)
            return entry->text;
    return nullptr;
}

// For QUIR_CODES_LINE_CAP_JOIN, 1 and 2 change places and other codes become 0. Any other table
// keeps 90, 180 and 270 and turns the rest into 0, including 45, 360 and -90.
int32_t MapCode(QuirCodeTable table, int32_t code)
{
    if (table == QUIR_CODES_LINE_CAP_JOIN)
        return code == 1 ? 2 : code == 2 ? 1 : 0;
    return code == 90 || code == 180 || code == 270 ? code : 0;
}

// The caller owns the new converter. SetConverter puts it in the item's unique_ptr, so each item
// needs its own instance.
IQuirSchemaConverter* MakeWordConverter(QuirVocabulary vocabulary)
{
    return new CWordConverter(vocabulary);
}

IQuirSchemaConverter* MakeCodeConverter(QuirCodeTable table)
{
    return new CCodeConverter(table);
}
