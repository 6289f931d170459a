/*
 * Reads the hidden text of DjVu pages and hands it to a callback piece by piece. GetPageText
 * fetches a page's text as a tree of nested lists, and Walk descends to the leaves, joins their
 * strings, converts them to the ANSI code page and delivers them with their boxes. GetDjvuPageText
 * does this with one reader shared by the process, and DjvuPageTextToSink directs the output into
 * the OCR text sink.
 */
#include "engines/DjvuText.h"

#include <libdjvu/ddjvuapi.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "engines/DjvuMessages.h"
#include "engines/OcrInterface.h"
#include "platform/CodePage.h"

namespace {

constexpr const char* kTextProgram = "djvutxt";
constexpr int32_t kChineseLanguage = 2052;

// The separator that ends the text of a zone of each kind.
char Separator(const char* kind)
{
    // 0 means that no separator is removed.
    if (!kind)
        return 0;
    if (!std::strcmp(kind, "word"))
        return ' ';
    if (!std::strcmp(kind, "line"))
        return '\n';
    if (!std::strcmp(kind, "para"))
        return '\x1f';
    if (!std::strcmp(kind, "region"))
        return '\x1d';
    if (!std::strcmp(kind, "column"))
        return '\x0b';
    if (!std::strcmp(kind, "page"))
        return '\x0c';
    return 0;
}

bool IsFinerThanWord(miniexp_t zone)
{
    miniexp_t kind = miniexp_car(zone);
    return miniexp_symbolp(kind) && !std::strcmp(miniexp_to_name(kind), "char");
}

// Index 0 is the zone's kind and 1 to 4 are the box; a value that is not a number counts as 0.
int32_t Coordinate(miniexp_t zone, int index)
{
    miniexp_t value = miniexp_nth(index, zone);
    return miniexp_numberp(value) ? miniexp_to_int(value) : 0;
}

// Returned by reference so that GetDjvuPageText can both fill and release the shared reader.
std::unique_ptr<CDjVuTxt>& ProcessReader()
{
    static std::unique_ptr<CDjVuTxt> reader;
    return reader;
}

}  // namespace

CDjVuTxt::~CDjVuTxt()
{
    if (m_document)
        ddjvu_document_release(m_document);
    if (m_context)
        ddjvu_context_release(m_context);
}

bool CDjVuTxt::Open(const std::string& path)
{
    m_path = path;
    m_context = ddjvu_context_create(kTextProgram);
    if (!m_context) {
        ReportDjvuError(kTextProgram, "Cannot create djvu context.");
        return false;
    }
    m_document = ddjvu_document_create_by_filename_utf8(m_context, path.c_str(), 1);
    if (m_document) {
        while (!ddjvu_document_decoding_done(m_document))
            DrainDjvuMessages(m_context, true, kTextProgram);
        DrainDjvuMessages(m_context, false, kTextProgram);
    }
    if (!m_document || ddjvu_document_decoding_error(m_document)) {
        std::string message = "Cannot open djvu document '" + path + "'.";
        ReportDjvuError(kTextProgram, message.c_str());
        if (m_document)
            ddjvu_document_release(m_document);
        // With the pointer cleared, GetPageText returns false and the destructor does not release
        // the document again.
        m_document = nullptr;
        return false;
    }
    return true;
}

bool CDjVuTxt::GetPageText(int32_t page, DjvuTextCallback callback)
{
    if (!m_document || page < 1 || page > ddjvu_document_get_pagenum(m_document))
        return false;
    miniexp_t text;
    // miniexp_dummy means the text is not ready yet; each message waited for is a reason to ask
    // again. miniexp_nil means the page has none.
    while ((text = ddjvu_document_get_pagetext(m_document, page - 1, m_detail.c_str())) == miniexp_dummy)
        DrainDjvuMessages(m_context, true, kTextProgram);
    DrainDjvuMessages(m_context, false, kTextProgram);
    if (text == miniexp_nil)
        return false;
    miniexp_pprint(text, 72);
    // The callback is held only while Walk runs.
    m_callback = callback;
    Walk(text);
    m_callback = nullptr;
    // Released after the walk, since Walk reads strings that belong to this tree.
    ddjvu_miniexp_release(m_document, text);
    return true;
}

// A zone is (kind xmin ymin xmax ymax child...) whose children are zones or
// one string. Leaves are the zones without child zones and the zones whose
// children are characters; their text is the string, or the characters'
// strings joined.
void CDjVuTxt::Walk(miniexp_t zone)
{
    // The kind and four coordinates make five items. A bare symbol in place of a list is turned
    // away here too.
    if (!miniexp_consp(zone) || !miniexp_symbolp(miniexp_car(zone)) || miniexp_length(zone) < 5)
        return;
    // Five steps skip the kind and the box: (word 100 200 180 230 "Hello") leaves ("Hello").
    miniexp_t children = miniexp_cdr(miniexp_cdr(miniexp_cdr(miniexp_cdr(miniexp_cdr(zone)))));
    bool hasZones = false, finer = false;
    for (miniexp_t child = children; miniexp_consp(child); child = miniexp_cdr(child)) {
        if (miniexp_consp(miniexp_car(child))) {
            hasZones = true;
            finer = finer || IsFinerThanWord(miniexp_car(child));
        }
    }
    // Child zones of word size or larger are walked one by one, in tree order. One character child
    // is enough to treat this zone as a leaf.
    if (hasZones && !finer) {
        for (miniexp_t child = children; miniexp_consp(child); child = miniexp_cdr(child))
            Walk(miniexp_car(child));
        return;
    }
    std::string utf8;
    for (miniexp_t child = children; miniexp_consp(child); child = miniexp_cdr(child)) {
        miniexp_t item = miniexp_car(child);
        if (miniexp_stringp(item))
            utf8 += miniexp_to_str(item);
        else if (miniexp_consp(item))
            for (miniexp_t inner = miniexp_cdr(item); miniexp_consp(inner); inner = miniexp_cdr(inner))
                if (miniexp_stringp(miniexp_car(inner)))
                    utf8 += miniexp_to_str(miniexp_car(inner));
    }
    char separator = Separator(miniexp_to_name(miniexp_car(zone)));
    // Removes just one trailing separator, such as the newline that ends a line zone.
    if (separator && !utf8.empty() && utf8.back() == separator)
        utf8.pop_back();
    if (utf8.empty() || !m_callback)
        return;
    std::string ansi = platform::Utf16ToAnsi(platform::Utf8ToUtf16(utf8).value_or(u"")).value_or(std::string());
    // A leaf that cannot be converted is left out, and the walk goes on with the next.
    if (ansi.empty())
        return;
    // The length includes the terminator: "Hello" is passed with 6.
    m_callback(Coordinate(zone, 1), Coordinate(zone, 2), Coordinate(zone, 3), Coordinate(zone, 4), ansi.c_str(),
               int32_t(ansi.size() + 1), kChineseLanguage, 0, 0);
}

int32_t GetDjvuPageText(const std::string& path, int32_t page, DjvuTextCallback callback)
{
    std::unique_ptr<CDjVuTxt>& reader = ProcessReader();
    if (page == -1) {
        reader.reset();
        return 0;
    }
    // A reader whose Open failed is kept as well; it delivers nothing until page -1 releases it.
    if (!reader) {
        reader = std::make_unique<CDjVuTxt>();
        reader->Open(path);
    }
    reader->GetPageText(page, callback);
    return 0;
}

int32_t DjvuPageTextToSink(const std::string& path, float scale, float pageHeight, int32_t page)
{
    // The sink is reset first so that delivered speaks for this page alone; GetDjvuPageText
    // returns 0 either way.
    ResetOcrTextSink(scale, pageHeight);
    GetDjvuPageText(path, page, OcrTextBox);
    return OcrTextSink().delivered ? 1 : 0;
}
