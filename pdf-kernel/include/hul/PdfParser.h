#pragma once
// Turns the tokens of a lexer into PDF values: arrays, dictionaries,
// references and streams over the file. Nesting is bounded.
#include <utility>
#include <vector>

#include "hul/PdfLexer.h"

class CPDFParser {
public:
    // Takes a reference to the lexer and reads two tokens.
    CPDFParser(CILXRefTable* table, CPDFLexer* lexer);
    ~CPDFParser();
    CPDFParser(const CPDFParser&) = delete;
    CPDFParser& operator=(const CPDFParser&) = delete;

    // One value starting at the current token; indirect makes it the object
    // (number, generation). key is the document key (null: no decryption).
    void GetObject(CHULObjectHandle* out, const uint8_t* key, bool indirect, int32_t number,
                   int32_t generation);
    void Shift();
    const CHULObjectHandle& Current() const { return m_current; }
    const CHULObjectHandle& Next() const { return m_next; }
    CPDFLexer* GetLexer() const { return m_lexer; }

    static constexpr int32_t kMaxDepth = 512;

private:
    void Parse(CHULObjectHandle* out, int32_t depth, bool indirect, int32_t number, int32_t generation);
    void MakeStream(CHULObjectHandle* out, const CHULObjectHandle& dict, bool indirect, int32_t number,
                    int32_t generation);

    CPDFLexer* m_lexer;
    CHULObjectHandle m_current;
    CHULObjectHandle m_next;
    int32_t m_inlineImageState = 0;
    bool m_decrypt = false;
    CILXRefTable* m_table;
    // Elements of the arrays and entries of the dictionaries being parsed,
    // innermost last: each is sized and filled once.
    std::vector<CHULObjectHandle> m_items;
    std::vector<std::pair<PdfNameAtom, CHULObjectHandle>> m_entries;
};
