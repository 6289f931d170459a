// pdfprobe: what the kernel reads from a PDF file, for tests and developers.
//   pdfprobe xref FILE          the cross-reference entries in use
//   pdfprobe obj FILE N [G]     object N as JSON ("b:" hex strings, "N G R" references)
//   pdfprobe objects FILE       every object in use, one "N G: JSON" line each
//   pdfprobe stream FILE N [G]  the decoded data of stream object N
//   pdfprobe pages FILE         page count, boxes, Rotate and UserUnit of every page
//   pdfprobe open FILE          opens, fetches every object, decodes every stream
//   pdfprobe key FILE           revision, P, the document key and the permissions
//   pdfprobe colour FILE N C...  the RGB (0..255, rounded) of components C... in the colour
//                               space that object N holds; DeviceCMYK through the CMYK
//                               table as the initialised kernel converts it, or by the
//                               corner colours with --no-cms
//   pdfprobe info FILE          the information record (dates as ISO 8601), the file
//                               identifier, the linearization page table, form field kinds
//   pdfprobe fonts FILE         for every page, each font of its resources: page, resource
//                               name, base name, type, embedded, subset, ToUnicode, object
//   pdfprobe glyphs FILE P      every character page P shows, decoded by its font: code,
//                               Unicode values, glyph name or id, advance for size 1
//   pdfprobe paths FILE P       the painted paths of page P from a data run: paint kind,
//                               fill rule, colours (the packed value in hex), alphas, line
//                               style, then each segment and the clip path in device space
//   pdfprobe graphics FILE P    the records of a graphic run of page P: each segment, end of
//                               path and paint (colour as the packed value in hex, line style),
//                               then the shadings painted and the tiling patterns selected
//   pdfprobe draw FILE P        the device calls of a drawing run of page P, one a line: fills,
//                               strokes and clips with their device path, saves, restores
//   pdfprobe raster FILE P OUT  page P drawn on the raster device at 72 dpi, written as a PPM
//   pdfprobe data FILE P        the data objects of page P as JSON, fonts, images and each
//                               annotation appearance's objects (annotContent: first, count)
//   pdfprobe pages-data FILE    every page's data objects made in turn: per page its number, the
//                               count of objects and of annotation appearances
//   pdfprobe render FILE P [-r DPI] -o OUT.png  page P drawn through the processing document
//                               [--gdi [--bits 24|32] [--top-down]]: through the GDI device
//                               on a memory DC of a DIB section instead
// --password=PW anywhere gives the password the callback answers with.
// --no-cms turns the CMYK table off (HUL_SetUseColorCMS(0)).
// Exit status 0 on success, 1 when the file does not open, 2 on a usage error.
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFont.h"
#include "hul/PdfLexer.h"
#include "hul/PdfNames.h"
#include "hul/PdfBodies.h"
#include "hul/PdfPlatform.h"
#include "hul/PdfStream.h"
#include "platform/CodePage.h"

namespace {

void AppendName(std::string* out, PdfNameAtom name)
{
    static const char kHex[] = "0123456789abcdef";
    *out += "\"/";
    for (const char* p = name; p && *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c < 0x21 || c > 0x7E || c == '#' || c == '"' || c == '\\') {
            *out += '#';
            *out += kHex[c >> 4];
            *out += kHex[c & 15];
        } else {
            *out += static_cast<char>(c);
        }
    }
    *out += '"';
}

void AppendJson(std::string* out, const CHULObjectHandle& value, int depth)
{
    static const char kHex[] = "0123456789abcdef";
    if (depth > 200) {
        *out += "null";
        return;
    }
    switch (value.GetType()) {
    case PDFOBJ_INTEGER:
        *out += std::to_string(value.GetInteger());
        break;
    case PDFOBJ_REAL: {
        // Always with a point, so that a real reads back as a real.
        const std::string number = PdfFormatShortestReal(value.GetReal());
        *out += number;
        if (number.find('.') == std::string::npos)
            *out += ".0";
        break;
    }
    case PDFOBJ_BOOLEAN:
        *out += value.GetBool() ? "true" : "false";
        break;
    case PDFOBJ_NAME:
        AppendName(out, value.GetName());
        break;
    case PDFOBJ_REFERENCE:
        *out += '"';
        *out += std::to_string(value.GetRefObjNum());
        *out += ' ';
        *out += std::to_string(value.GetRefGenNum());
        *out += " R\"";
        break;
    case PDFOBJ_STRING: {
        *out += "\"b:";
        for (unsigned char c : value.GetStringBytes()) {
            *out += kHex[c >> 4];
            *out += kHex[c & 15];
        }
        *out += '"';
        break;
    }
    case PDFOBJ_ARRAY:
        *out += '[';
        for (int32_t i = 0; i < value.ArrayGetCount(); ++i) {
            if (i)
                *out += ',';
            AppendJson(out, value.ArrayGetRawAt(i), depth + 1);
        }
        *out += ']';
        break;
    case PDFOBJ_DICTIONARY:
        *out += '{';
        for (int32_t i = 0; i < value.DictGetCount(); ++i) {
            if (i)
                *out += ',';
            AppendName(out, value.DictGetKeyAt(i));
            *out += ':';
            AppendJson(out, value.DictGetRawValueAt(i), depth + 1);
        }
        *out += '}';
        break;
    case PDFOBJ_STREAM:
        *out += "{\"stream\":{\"dict\":";
        AppendJson(out, value.GetStreamDict(), depth + 1);
        *out += "}}";
        break;
    case PDFOBJ_OPERATOR:
        *out += "\"op:";
        *out += value.GetOperator();
        *out += '"';
        break;
    default:
        *out += "null";
    }
}

std::string g_password;
bool g_writeMask = false;
bool g_keepDct = false;

int AnswerPassword(void* record, const char16_t*)
{
    auto* r = static_cast<HULPasswordRecord*>(record);
    if (r->attempt > 1)
        return 0;
    std::snprintf(r->password, sizeof(r->password), "%s", g_password.c_str());
    return 1;
}

bool Open(CDLDoc* doc, const char* path)
{
    auto wide = platform::Utf8ToUtf16(path);
    if (!wide || !doc->OpenFile(wide->c_str())) {
        std::fprintf(stderr, "pdfprobe: %s does not open\n", path);
        return false;
    }
    return true;
}

int ShowXRef(CDLDoc* doc)
{
    CILXRefTable* xref = doc->GetXRef();
    for (int32_t n = 0; n < xref->GetSize(); ++n) {
        const XRefEntry* entry = xref->GetEntry(n);
        if (!entry)
            continue;
        if (entry->type == 1)
            std::printf("%d/%d: uncompressed; offset = %d\n", n, entry->generation, entry->offset);
        else if (entry->type == 2)
            std::printf("%d/0: compressed; stream = %d, index = %d\n", n, entry->number, entry->index);
    }
    return 0;
}

int ShowObject(CDLDoc* doc, int32_t number, int32_t generation)
{
    CHULObjectHandle value = doc->GetXRef()->Fetch(number, generation);
    std::string text;
    AppendJson(&text, value, 0);
    std::printf("%s\n", text.c_str());
    return 0;
}

int ShowObjects(CDLDoc* doc)
{
    doc->GetXRef()->ForEachObject([](int32_t number, int32_t generation, const CHULObjectHandle& value) {
        if (number == 0)
            return;
        std::string text;
        AppendJson(&text, value, 0);
        std::printf("%d %d: %s\n", number, generation, text.c_str());
    });
    return 0;
}

int ShowStream(CDLDoc* doc, int32_t number, int32_t generation)
{
    CHULObjectHandle value = doc->GetXRef()->Fetch(number, generation);
    CPdfStreamRef data(value.GetStream(), false);
    if (!data) {
        std::fprintf(stderr, "pdfprobe: object %d is not a stream\n", number);
        return 1;
    }
    data->Rewind();
    char buffer[65536];
    int64_t got = 0;
    while (data->Read(buffer, sizeof(buffer), &got) && got > 0)
        std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
    return 0;
}

int ShowPages(CDLDoc* doc)
{
    const int32_t count = doc->GetPageCount();
    std::printf("Pages: %d\n", count);
    for (int32_t i = 0; i < count; ++i) {
        CDLPage* page = doc->GetPageAt(i);
        const double* media = page->GetMediaBox();
        const double* crop = page->GetCropBox();
        std::printf("Page %d MediaBox: %.2f %.2f %.2f %.2f\n", i + 1, media[0], media[1], media[2], media[3]);
        std::printf("Page %d CropBox: %.2f %.2f %.2f %.2f\n", i + 1, crop[0], crop[1], crop[2], crop[3]);
        std::printf("Page %d Rotate: %d\n", i + 1, page->GetRotate());
        std::printf("Page %d UserUnit: %s\n", i + 1, PdfFormatShortestReal(page->GetUserUnit()).c_str());
    }
    return 0;
}

// Opens, fetches every object and reads every stream.
int OpenAll(CDLDoc* doc)
{
    int64_t objects = 0;
    int64_t bytes = 0;
    doc->GetXRef()->ForEachObject([&](int32_t, int32_t, const CHULObjectHandle& value) {
        ++objects;
        CPdfStreamRef data(value.GetStream(), false);
        if (!data)
            return;
        data->Rewind();
        char buffer[65536];
        int64_t got = 0;
        while (data->Read(buffer, sizeof(buffer), &got) && got > 0)
            bytes += got;
    });
    std::printf("objects: %lld\nstream bytes: %lld\npages: %d\n", static_cast<long long>(objects),
                static_cast<long long>(bytes), doc->GetPageCount());
    return 0;
}

int ShowKey(CDLDoc* doc)
{
    CILXRefTable* xref = doc->GetXRef();
    if (xref->IsEncrypted()) {
        std::printf("V = %s\nR = %d\nP = %d\n", PdfFormatShortestReal(xref->GetEncryptionV()).c_str(),
                    xref->GetEncryptionR(), xref->GetPermissionBits());
        std::string hex;
        static const char kHex[] = "0123456789abcdef";
        const uint8_t* key = xref->GetDocumentKey();
        for (int32_t i = 0; key && i < xref->GetKeyBytes(); ++i) {
            hex += kHex[key[i] >> 4];
            hex += kHex[key[i] & 15];
        }
        std::printf("Encryption key = %s\n", hex.c_str());
    } else {
        std::printf("not encrypted\n");
    }
    auto line = [](const char* what, bool allowed) {
        std::printf("%s: %s\n", what, allowed ? "allowed" : "not allowed");
    };
    line("print", xref->CanPrint());
    line("modify", xref->CanModify());
    line("copy", xref->CanCopy());
    line("assemble", xref->CanAssemble());
    return 0;
}

// D:YYYYMMDDHHmmSSOHH'mm' as YYYY-MM-DDTHH:mm:SS+HH:mm; other text as it is.
std::string IsoDate(const std::string& date)
{
    std::string d = date.rfind("D:", 0) == 0 ? date.substr(2) : date;
    size_t digits = 0;
    while (digits < d.size() && digits < 14 && d[digits] >= '0' && d[digits] <= '9')
        ++digits;
    if (digits < 4)
        return date;
    const std::string defaults = "00000101000000";
    std::string full = d.substr(0, digits) + defaults.substr(digits);
    std::string out = full.substr(0, 4) + "-" + full.substr(4, 2) + "-" + full.substr(6, 2) + "T" +
                      full.substr(8, 2) + ":" + full.substr(10, 2) + ":" + full.substr(12, 2);
    const std::string zone = d.substr(digits);
    if (!zone.empty() && zone[0] == 'Z')
        out += "Z";
    else if (zone.size() >= 3 && (zone[0] == '+' || zone[0] == '-')) {
        std::string minutes = zone.size() >= 6 ? zone.substr(4, 2) : "00";
        out += zone.substr(0, 3) + ":" + minutes;
    }
    return out;
}

int ShowInfo(CDLDoc* doc)
{
    const PdfDocInfo* info = doc->GetDocInfo();
    for (int32_t field = 0; info && field < PDFINFO_COUNT; ++field) {
        if (!info->Has(field))
            continue;
        std::string text = platform::Utf16ToUtf8(info->fields[field]).value_or("");
        if (field == PDFINFO_CREATIONDATE || field == PDFINFO_MODDATE)
            text = IsoDate(text);
        std::printf("%s: %s\n", kPdfDocInfoKeys[field], text.c_str());
    }
    char id[33];
    doc->GetFileID(id);
    std::printf("ID: %s\n", id);
    CILXRefTable* xref = doc->GetXRef();
    std::printf("Linearized: %s\n", xref->IsLinearized() ? "yes" : "no");
    std::printf("Hint pages: %d\n", xref->GetLinearizedPageCount());
    for (int32_t i = 0; i < xref->GetLinearizedPageCount(); ++i)
        std::printf("Page %d object: %d\n", i + 1, xref->GetLinearizedPageObject(i));
    const auto* fields = doc->GetCatalogRecord() ? doc->GetCatalogRecord()->GetFormFields() : nullptr;
    if (fields) {
        std::printf("Form fields:");
        for (const PdfFormFieldKind* field : *fields)
            std::printf(" %d", field->kind);
        std::printf("\n");
    }
    return 0;
}

int ShowColour(CDLDoc* doc, int32_t number, int argc, char** argv, int first)
{
    std::unique_ptr<CPdfColorSpace> space(PdfCreateColorSpace(doc->GetXRef()->Fetch(number, 0)));
    if (!space) {
        std::fprintf(stderr, "pdfprobe: object %d is no colour space\n", number);
        return 1;
    }
    // As HUL_Initialize loads it.
    CPdfCmykTable::Get().Init(PdfResourceFolder() + "cmyk2rgb.dat");
    double in[8] = {};
    for (int i = first; i < argc && i - first < 8; ++i)
        in[i - first] = std::atof(argv[i]);
    double rgb[3];
    space->GetRGB(in, rgb, false);
    std::printf("%ld %ld %ld\n", std::lround(rgb[0] * 255), std::lround(rgb[1] * 255), std::lround(rgb[2] * 255));
    return 0;
}

const char* FontTypeName(const CPDFFont& font)
{
    switch (font.GetType()) {
    case PDFFONT_TYPE1:
    case PDFFONT_MMTYPE1: return "Type 1";
    case PDFFONT_TYPE3: return "Type 3";
    case PDFFONT_TRUETYPE: return "TrueType";
    case PDFFONT_CIDTYPE0: return "CID Type 0";
    case PDFFONT_CIDTRUETYPE: return "CID TrueType";
    default: return "unknown";
    }
}

// The page's /Resources, inherited from the page tree when the page has none.
CHULObjectHandle PageResources(const CHULObjectHandle& page)
{
    CHULObjectHandle node = page;
    for (int depth = 0; depth < 64 && node.GetType() == PDFOBJ_DICTIONARY; ++depth) {
        CHULObjectHandle resources = node.DictGet(PdfNames::Resources);
        if (resources.GetType() == PDFOBJ_DICTIONARY)
            return resources;
        node = node.DictGet(PdfNames::Parent);
    }
    return {};
}

int ShowFonts(CDLDoc* doc)
{
    CPdfFontTables tables;
    const int32_t count = doc->GetPageCount();
    for (int32_t i = 0; i < count; ++i) {
        CHULObjectHandle fonts = PageResources(doc->GetPageAt(i)->GetDict()).DictGet(PdfNames::Font);
        if (fonts.GetType() != PDFOBJ_DICTIONARY)
            continue;
        for (int32_t k = 0, n = fonts.DictGetCount(); k < n; ++k) {
            CHULObjectHandle raw = fonts.DictGetRawValueAt(k);
            CHULObjectHandle dict = fonts.DictGetValueAt(k);
            CPDFFont* font = PdfCreateFont(doc->GetXRef(), fonts.DictGetKeyAt(k), nullptr, 0, raw, dict, false);
            if (!font)
                continue;
            int32_t number = raw.GetType() == PDFOBJ_REFERENCE ? raw.GetRefObjNum() : -1;
            int32_t generation = raw.GetType() == PDFOBJ_REFERENCE ? raw.GetRefGenNum() : 0;
            std::string base = font->GetBaseName();
            StripSubsetTag(base);
            std::printf("%d\t%s\t%s\t%s\t%s\t%s\t%s\t%d %d\n", i + 1, font->GetTag().c_str(),
                        base.empty() ? "[none]" : font->GetBaseName().c_str(), FontTypeName(*font),
                        font->IsEmbedded() ? "yes" : "no", font->IsSubset() ? "yes" : "no",
                        font->HasToUnicode() ? "yes" : "no", number, generation);
            font->Release();
        }
    }
    return 0;
}

void ShowString(const CPDFFont* font, const CHULObjectHandle& value)
{
    int32_t length = 0;
    const uint8_t* bytes = value.GetString(&length);
    size_t left = bytes ? static_cast<size_t>(length) : 0;
    PdfDecodedChar c;
    while (font->Decode(bytes, left, &c)) {
        std::printf("%X\t", c.code);
        for (int k = 0; k < c.unicodeCount; ++k)
            std::printf("%s%04X", k ? " " : "", static_cast<unsigned>(c.unicode[k]));
        if (c.glyphName)
            std::printf("\t%s", c.glyphName);
        else
            std::printf("\t#%d", c.glyphId);
        std::printf("\t%s\n", PdfFormatShortestReal(c.advance).c_str());
        bytes += c.bytes;
        left -= static_cast<size_t>(c.bytes);
    }
}

int ShowGlyphs(CDLDoc* doc, int32_t pageNumber)
{
    CPdfFontTables tables;
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CDLPage* page = doc->GetPageAt(pageNumber - 1);
    CHULObjectHandle fonts = PageResources(page->GetDict()).DictGet(PdfNames::Font);
    CHULObjectHandle contents = page->GetDict().DictGet(PdfNames::Contents);
    std::string data;
    if (contents.GetType() == PDFOBJ_ARRAY) {
        for (int32_t i = 0; i < contents.ArrayGetCount(); ++i)
            data += PdfReadStreamText(contents.ArrayGetAt(i)) + "\n";
    } else {
        data = PdfReadStreamText(contents);
    }
    CPdfNameTable* names = new CPdfNameTable();
    names->AddRef();
    CPDFLexer* lexer = new CPDFLexer(new CPDFBufferStream(data.data(), static_cast<int64_t>(data.size())), names);
    lexer->AddRef();
    CPDFFont* font = nullptr;
    std::vector<CHULObjectHandle> operands;
    for (;;) {
        CHULObjectHandle token;
        lexer->GetToken(&token);
        if (token.GetType() == PDFOBJ_ENDOFINPUT || token.GetType() == PDFOBJ_LEXERROR)
            break;
        if (token.GetType() != PDFOBJ_OPERATOR) {
            if (operands.size() < 4096)
                operands.push_back(token);
            continue;
        }
        std::string_view op = token.GetOperator();
        if (op == "Tf" && operands.size() >= 2 && operands[operands.size() - 2].GetType() == PDFOBJ_NAME) {
            if (font)
                font->Release();
            const char* name = operands[operands.size() - 2].GetName();
            CHULObjectHandle raw = fonts.GetType() == PDFOBJ_DICTIONARY ? fonts.DictGetByName(name) : CHULObjectHandle();
            font = PdfCreateFont(doc->GetXRef(), name, nullptr, 0, raw, raw.Resolved(doc->GetXRef()), false);
        } else if ((op == "Tj" || op == "TJ" || op == "'" || op == "\"") && font) {
            for (const CHULObjectHandle& operand : operands)
                if (operand.GetType() == PDFOBJ_STRING)
                    ShowString(font, operand);
        }
        operands.clear();
    }
    if (font)
        font->Release();
    lexer->Release();
    names->Release();
    return 0;
}

}  // namespace

int ShowPaths(CDLDoc* doc, int32_t pageNumber);
int ShowData(CDLDoc* doc, int32_t pageNumber);
int ShowPagesData(CDLDoc* doc);
int ShowGraphics(CDLDoc* doc, int32_t pageNumber);
int ShowDraw(CDLDoc* doc, int32_t pageNumber);
int ShowRaster(CDLDoc* doc, int32_t pageNumber, const char* outPath);
// gdiBits 0: the processing document's raster device; 24 or 32: the GDI device.
int ShowRender(CDLDoc* doc, int32_t pageNumber, double dpi, const char* outPath, int gdiBits, bool topDown);
int ShowChars(CDLDoc* doc, int32_t pageNumber);
int ShowRuns(CDLDoc* doc, int32_t pageNumber);
int ShowImages(CDLDoc* doc);
int WriteImage(CDLDoc* doc, int32_t pageNumber, int32_t number, const char* outPath, bool mask);
int WriteEncodedImage(CDLDoc* doc, int32_t pageNumber, int32_t number, const char* outPath);
int ShowText(CDLDoc* doc, int32_t pageNumber);
int ShowFind(CDLDoc* doc, const char* pattern, int argc, char** argv, int first);
int ShowRewrite(CDLDoc* doc, int32_t pageNumber, const char* outPath);
int ShowLinks(CDLDoc* doc);
int ShowOutline(CDLDoc* doc);

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: pdfprobe xref|obj|objects|stream|pages|open|key|info|fonts|glyphs|paths|data|pages-data|graphics|draw|raster|chars|runs|images|image|text|rewrite|links|outline FILE [N [G]] [--password=PW]\n"
                 "       pdfprobe render FILE P [-r DPI] -o OUT.png [--gdi [--bits 24|32] [--top-down]]\n"
                 "       pdfprobe find FILE PATTERN [--case] [--word] [--variant[=N]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int kept = 1;
    double renderDpi = 72;
    const char* renderOut = nullptr;
    int gdiBits = 0;
    bool gdi = false, topDown = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gdi") == 0) {
            gdi = true;
        } else if (std::strcmp(argv[i], "--bits") == 0 && i + 1 < argc) {
            gdiBits = std::atoi(argv[++i]);
            if (gdiBits != 24 && gdiBits != 32)
                return Usage();
        } else if (std::strcmp(argv[i], "--top-down") == 0) {
            topDown = true;
        } else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            renderDpi = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            renderOut = argv[++i];
        } else if (std::strncmp(argv[i], "--password=", 11) == 0) {
            g_password = argv[i] + 11;
            HUL_SetCheckPwdCallbackFunc(AnswerPassword);
        } else if (std::strcmp(argv[i], "--dct") == 0) {
            HUL_SetImageDataType(2);
            g_keepDct = true;
        } else if (std::strcmp(argv[i], "--mask") == 0) {
            g_writeMask = true;
        } else if (std::strcmp(argv[i], "--no-cms") == 0) {
            HUL_SetUseColorCMS(0);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    const bool needsNumber = command == "obj" || command == "stream" || command == "colour" || command == "glyphs" ||
                             command == "paths" || command == "data" || command == "graphics" || command == "draw" ||
                             command == "chars" || command == "runs" || command == "raster" || command == "image" ||
                             command == "text" || command == "find" || command == "rewrite" ||
                             command == "render";
    if (needsNumber && argc < 4)
        return Usage();
    CDLDoc doc;
    if (!Open(&doc, argv[2]))
        return 1;
    const int32_t number = needsNumber ? std::atoi(argv[3]) : 0;
    const int32_t generation = needsNumber && argc > 4 && command != "colour" ? std::atoi(argv[4]) : 0;
    if (command == "xref")
        return ShowXRef(&doc);
    if (command == "obj")
        return ShowObject(&doc, number, generation);
    if (command == "objects")
        return ShowObjects(&doc);
    if (command == "stream")
        return ShowStream(&doc, number, generation);
    if (command == "pages")
        return ShowPages(&doc);
    if (command == "open")
        return OpenAll(&doc);
    if (command == "key")
        return ShowKey(&doc);
    if (command == "info")
        return ShowInfo(&doc);
    if (command == "glyphs")
        return ShowGlyphs(&doc, std::atoi(argv[3]));
    if (command == "fonts")
        return ShowFonts(&doc);
    if (command == "data")
        return ShowData(&doc, number);
    if (command == "pages-data")
        return ShowPagesData(&doc);
    if (command == "paths")
        return ShowPaths(&doc, number);
    if (command == "graphics")
        return ShowGraphics(&doc, number);
    if (command == "draw")
        return ShowDraw(&doc, number);
    if (command == "raster")
        return argc > 4 ? ShowRaster(&doc, number, argv[4]) : Usage();
    if (command == "render")
        return renderOut != nullptr && renderDpi > 0 && renderDpi <= 2400
                   ? ShowRender(&doc, number, renderDpi, renderOut, gdi ? (gdiBits ? gdiBits : 24) : 0, topDown)
                   : Usage();
    if (command == "chars")
        return ShowChars(&doc, number);
    if (command == "runs")
        return ShowRuns(&doc, number);
    if (command == "rewrite")
        return argc > 4 ? ShowRewrite(&doc, number, argv[4]) : Usage();
    if (command == "colour")
        return ShowColour(&doc, number, argc, argv, 4);
    if (command == "images")
        return ShowImages(&doc);
    if (command == "image" && argc > 5)
        return g_keepDct ? WriteEncodedImage(&doc, number, std::atoi(argv[4]), argv[5])
                                           : WriteImage(&doc, number, std::atoi(argv[4]), argv[5], g_writeMask);
    if (command == "text")
        return ShowText(&doc, number);
    if (command == "find")
        return ShowFind(&doc, argv[3], argc, argv, 4);
    if (command == "links")
        return ShowLinks(&doc);
    if (command == "outline")
        return ShowOutline(&doc);
    return Usage();
}
