#pragma once
// The kernel-wide font manager: the installed faces that stand in for fonts
// a document names but does not carry. HUL_Initialize makes it, HUL_Destroy
// frees it; between the two PdfGetFontManager answers it. Its operations are
// thread-safe; answers are kept per name and style for the process.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// An installed face.
struct PdfFontFace {
    std::string file;  // UTF-8 path of the font file
    int32_t index = 0;  // the face within a collection file
    std::string family;  // the family the font gives
    bool bold = false;
    bool italic = false;
};

// A font name split into a family and the style its suffix names.
struct PdfFontStyle {
    std::string family;
    bool bold = false;
    bool italic = false;
};

// GDI character sets the default faces are chosen by.
enum PdfCharset : int32_t {
    PDFCHARSET_ANSI = 0,
    PDFCHARSET_SYMBOL = 2,
    PDFCHARSET_SHIFTJIS = 128,
    PDFCHARSET_HANGEUL = 129,
    PDFCHARSET_GB2312 = 134,
    PDFCHARSET_CHINESEBIG5 = 136,
};

class CPdfFontManager {
public:
    // The face of an installed font that carries the family (ASCII case and
    // blanks ignored), of a face the system binds to it as metric-compatible
    // ("Arial" -> "Liberation Sans"), or, for East Asian names ("SimSun",
    // "宋体"), of a font of their language; bold and italic choose among the
    // family's faces. nullopt when there is none.
    std::optional<PdfFontFace> FindFace(std::string_view family, bool bold = false, bool italic = false);
    // The family and style of a font name: a subset tag is dropped, the style
    // after "," or "-" is read ("Arial,Bold", "Times-BoldItalic") and the
    // PostScript suffixes "PS" and "MT" leave the family
    // ("TimesNewRomanPS-BoldMT" -> "TimesNewRoman", bold).
    static PdfFontStyle StripStyle(std::string_view name);
    // The default face of a character set: SimSun (GB2312), MingLiU (Big5),
    // MS Mincho (Shift-JIS), Batang (Hangeul), Symbol, else Arial, each as
    // the system matches it; nullopt only when no font is installed.
    std::optional<PdfFontFace> DefaultFace(int32_t charset);
    // The character set of a CID collection ("Adobe-GB1" -> GB2312), ANSI for others.
    static int32_t CharsetOfCollection(std::string_view collection);
    // The face for a font: its name, else its stripped family with the style
    // (bold and italic add to the name's), else the default face of charset,
    // which sets *substituted.
    std::optional<PdfFontFace> Substitute(std::string_view name, int32_t charset, bool bold, bool italic,
                                          bool* substituted);

private:
    // The face fontconfig matches, kept per request.
    std::optional<PdfFontFace> Match(std::string_view family, bool bold, bool italic, bool exact);

    std::mutex m_lock;
    std::map<std::tuple<std::string, bool, bool, bool>, std::optional<PdfFontFace>> m_faces;
};

// The font manager of the initialised kernel, null outside HUL_Initialize .. HUL_Destroy.
CPdfFontManager* PdfGetFontManager();
void PdfSetFontManager(CPdfFontManager* manager);
