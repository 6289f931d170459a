// The object parser.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "hul/PdfBodies.h"
#include "hul/PdfParser.h"
#include "hul/XRefTable.h"

namespace {

// Bytes read after a declared Length to check it.
constexpr int64_t kLengthCheck = 1024;
// Piece in which a stream without usable Length is searched for its end.
constexpr int64_t kScanPiece = 65536;

int64_t Find(std::string_view data, std::string_view what)
{
    const size_t at = data.find(what);
    return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

// Searches forward from start for "endstream"; answers the data length up to
// the end of line before it, or -1.
int64_t ScanForEndstream(CPDFStream* file, int64_t start)
{
    std::string window;
    std::vector<char> piece(kScanPiece);
    file->Seek(start);
    int64_t base = start;
    for (;;) {
        int64_t got = 0;
        file->Read(piece.data(), kScanPiece, &got);
        if (got <= 0)
            return -1;
        window.append(piece.data(), got);
        const int64_t at = Find(window, "endstream");
        if (at >= 0) {
            // base is the file position of the window's first byte: start 1000, base 1000 and at
            // 52 give 52, less 2 for a CR LF before the marker.
            int64_t end = base - start + at;
            const int64_t local = at;
            if (local >= 2 && window[local - 2] == '\r' && window[local - 1] == '\n')
                end -= 2;
            else if (local >= 1 && (window[local - 1] == '\n' || window[local - 1] == '\r'))
                end -= 1;
            return end;
        }
        // Keep the tail that may hold the start of "endstream".
        const int64_t keep = std::min<int64_t>(static_cast<int64_t>(window.size()), 10);
        // Ten bytes are enough: eight of a split "endstream" and the two of a line end before it.
        // base moves on by what is erased.
        base += static_cast<int64_t>(window.size()) - keep;
        window.erase(0, window.size() - keep);
    }
}

}  // namespace

// Fills both tokens at once, so that Parse finds its first token in m_current and can look one
// further in m_next.
CPDFParser::CPDFParser(CILXRefTable* table, CPDFLexer* lexer) : m_lexer(lexer), m_table(table)
{
    m_lexer->AddRef();
    m_lexer->GetToken(&m_current);
    m_lexer->GetToken(&m_next);
}

CPDFParser::~CPDFParser()
{
    m_current.Clear();
    m_next.Clear();
    m_lexer->Release();
}

// Moves on by one token and steps around inline image data. When "ID" becomes the current token,
// one byte behind it is skipped and m_next is set to null instead of being read, so that image
// bytes are not lexed as tokens. The state goes from 1 to 2 on the next call, and the lexer stays
// at the first data byte for whoever reads the image.
void CPDFParser::Shift()
{
    if (m_inlineImageState > 1)
        m_inlineImageState = 0;
    if (m_inlineImageState > 0) {
        ++m_inlineImageState;
    } else if (m_next.GetType() == PDFOBJ_OPERATOR && m_next.IsOperator("ID")) {
        m_lexer->SkipByte();
        m_inlineImageState = 1;
    }
    m_current = std::move(m_next);
    if (m_inlineImageState <= 0)
        m_lexer->GetToken(&m_next);
    else
        m_next.InitNull();
}

void CPDFParser::GetObject(CHULObjectHandle* out, const uint8_t* key, bool indirect, int32_t number,
                           int32_t generation)
{
    // State 2 means "ID" has been given out; by now the lexer is expected behind the image data,
    // so both empty tokens are read anew.
    if (m_inlineImageState == 2) {
        m_lexer->GetToken(&m_current);
        m_lexer->GetToken(&m_next);
        m_inlineImageState = 0;
    }
    // key only switches decryption on for this call; the table does the work.
    m_decrypt = key != nullptr && m_table != nullptr;
    Parse(out, 0, indirect, number, generation);
    m_decrypt = false;
}

// Expects the value's first token in m_current and, streams aside, leaves the token behind the
// value there. Nested values get the number and generation of the object around them, which
// DecryptString needs, but are not themselves indirect.
void CPDFParser::Parse(CHULObjectHandle* out, int32_t depth, bool indirect, int32_t number, int32_t generation)
{
    if (depth > kMaxDepth) {
        // Nesting beyond the bound: the rest of this value reads as null.
        out->InitNull();
        Shift();
        return;
    }
    if (m_current.IsMarker(PDFMARK_ARRAY_BEGIN)) {
        Shift();
        out->InitArray(m_table, indirect, number, generation);
        // m_items is one stack for nested arrays, and start is where this array's part begins. In
        // [1 [2 3] 4] the inner array starts at 1, moves out its two elements and cuts the stack
        // back to 1 before it is pushed itself.
        const size_t start = m_items.size();
        while (!m_current.IsMarker(PDFMARK_ARRAY_END) && m_current.GetType() != PDFOBJ_ENDOFINPUT) {
            CHULObjectHandle element;
            Parse(&element, depth + 1, false, number, generation);
            m_items.push_back(std::move(element));
        }
        // The elements move into the array, sized once.
        if (auto* body = static_cast<CHULArrayBody*>(out->GetBody()))
            body->m_items.assign(std::make_move_iterator(m_items.begin() + static_cast<std::ptrdiff_t>(start)),
                                 std::make_move_iterator(m_items.end()));
        m_items.resize(start);
        Shift();
        return;
    }
    if (m_current.IsMarker(PDFMARK_DICT_BEGIN)) {
        Shift();
        CHULObjectHandle dict;
        dict.InitDictionary(m_table, indirect, number, generation);
        const size_t start = m_entries.size();
        while (!m_current.IsMarker(PDFMARK_DICT_END) && m_current.GetType() != PDFOBJ_ENDOFINPUT) {
            // A key has to be a name; other tokens are dropped one by one until a name or the end
            // shows up.
            if (m_current.GetType() != PDFOBJ_NAME) {
                Shift();
                continue;
            }
            const PdfNameAtom key = m_current.GetName();
            Shift();
            if (m_current.GetType() == PDFOBJ_ENDOFINPUT || m_current.GetType() == PDFOBJ_LEXERROR)
                break;
            CHULObjectHandle value;
            Parse(&value, depth + 1, false, number, generation);
            m_entries.emplace_back(key, std::move(value));
        }
        if (auto* body = static_cast<CHULDictBody*>(dict.GetBody()))
            body->m_entries.assign_all(m_entries, start);
        else
            m_entries.resize(start);
        // No Shift before this: m_current is still the closing marker, so the lexer stands right
        // behind "stream". One more token would be read out of the stream's data.
        if (m_next.IsMarker(PDFMARK_STREAM)) {
            MakeStream(out, dict, indirect, number, generation);
            if (out->IsNone())
                out->InitLexError();
            return;
        }
        Shift();
        *out = std::move(dict);
        return;
    }
    if (m_current.GetType() == PDFOBJ_INTEGER) {
        const int32_t n = m_current.GetInteger();
        Shift();
        // A reference takes three tokens: for 12 0 R, n is 12, m_current 0 and m_next R. Without
        // the R only the 12 is used up and 0 starts the next value.
        if (m_current.GetType() == PDFOBJ_INTEGER && m_next.IsOperator("R")) {
            // Object numbers start at 1; numbers below are the document's
            // temporaries, which no file names.
            if (n > 0)
                out->InitRef(n, m_current.GetInteger());
            else
                out->InitNull();
            Shift();
            Shift();
        } else {
            out->InitInteger(n);
        }
    } else if (m_decrypt && m_current.GetType() == PDFOBJ_STRING) {
        std::string bytes = m_current.GetStringBytes();
        m_table->DecryptString(&bytes, number, generation);
        out->InitString(m_table, false, -1, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
        Shift();
    } else {
        *out = std::move(m_current);  // Shift moves the next token in
        Shift();
    }
    // Arrays and dictionaries returned above, having been given their number when made.
    if (indirect)
        CHULObjectHandle::MakeIndirect(out, *out, number, generation);
}

void CPDFParser::MakeStream(CHULObjectHandle* out, const CHULObjectHandle& dict, bool indirect, int32_t number,
                            int32_t generation)
{
    // An early return leaves out empty, which Parse turns into a lex error.
    out->Clear();
    // The lexer stands behind "stream" (the look-ahead token).
    m_lexer->SkipLine();
    const int64_t start = m_lexer->GetPos();
    COLStream* root = m_table ? m_table->GetStream() : nullptr;
    if (root == nullptr || start < 0)
        return;
    const int64_t fileLimit = root->GetStart() + root->GetLength();

    int64_t length = 0;
    bool unknown = true;
    CHULObjectHandle declared = dict.DictGet(PdfNames::Length);
    if (declared.GetType() == PDFOBJ_INTEGER && declared.GetInteger() >= 0) {
        length = declared.GetInteger();
        unknown = false;
    }
    dict.ClearIndirect();

    if (!unknown && start + length <= fileLimit) {
        // Check the declared length against the end marker behind it.
        char buffer[kLengthCheck];
        int64_t got = 0;
        m_lexer->Seek(start + length);
        m_lexer->Read(buffer, kLengthCheck, &got);
        // If nothing can be read there, the declared length stands.
        if (got > 0) {
            // Eleven bytes hold a CR LF and "endstream". The longest marker is tried first, so the
            // line end is not counted as data. A Length one short, with "X\nendstream" behind it,
            // gives p = 1 and is corrected.
            const std::string_view head(buffer, std::min<int64_t>(got, 11));
            int64_t p = -1;
            for (const char* marker : {"\r\nendstream", "\nendstream", "\rendstream", "endstream"}) {
                p = Find(head, marker);
                if (p >= 0)
                    break;
            }
            if (p >= 0) {
                length += p;
            } else {
                const std::string_view window(buffer, got);
                // The marker that comes first wins; with none in the window the stream is scanned
                // from its start.
                int64_t best = -1;
                for (const char* marker : {"\r\nendstream", "\nendstream", "endstream", "obj", "stream", "trailer"}) {
                    const int64_t at = Find(window, marker);
                    if (at >= 0 && (best < 0 || at < best))
                        best = at;
                }
                if (best >= 0)
                    length += best;
                else
                    unknown = true;
            }
        }
    } else {
        // No usable Length (missing, negative, past the end): find the end.
        unknown = true;
    }
    if (unknown) {
        length = ScanForEndstream(m_lexer, start);
        if (length < 0 && declared.GetType() == PDFOBJ_INTEGER && declared.GetInteger() > 0)
            length = fileLimit - start;  // a Length past the end, cut at the end
        unknown = length < 0;
    }
    // The check and the scan moved the lexer, so it goes back to the data's first byte.
    m_lexer->Seek(start);
    if (unknown)
        return;
    length = std::min(length, fileLimit - start);
    out->InitStreamFromFile(m_table, indirect, number, generation, dict, root, start, length);
}
