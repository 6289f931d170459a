/*
 * Turns a plain text source into pages of a document. Convert sets up fonts, page size and the
 * layout processor, lays out the header once, then calls LayoutPage until the text or the page
 * range ends; the fonts are embedded last, when the characters used are known. LayoutPage reads
 * the whole source into the text store on its first call, and the member consumed carries the
 * position from page to page. Page geometry is in tenths of a millimetre while the processor works
 * in pixels, so pixelSize converts between the two.
 */
#include "engines/text/TxtEngine.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/ConvertContext.h"
#include "core/DocBuilder.h"
#include "core/EstimateAdapter.h"
#include "core/FontResolve.h"
#include "core/FreeTypeHolders.h"
#include "core/OptionTests.h"
#include "core/PageBuilder.h"
#include "core/ProductSettings.h"
#include "base/WideText.h"
#include "engines/text/TextFileRead.h"
#include "fonts/FontSubsetEmbedder.h"
#include "mesloc/Mesloc.h"
#include "ostral/OstralProcessor.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Font.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "qob/objects/Text.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

constexpr int32_t kScreenDpi = 96;
// Numbers in the message table: 254 and 397 are reported through ReportTableMessage, 351 is loaded
// as a format string and filled in at the end of Convert.
constexpr int32_t kMsgGeneratingPage = 254;
constexpr int32_t kMsgFontReplaced = 351;
constexpr int32_t kMsgGeneratingPages = 397;
constexpr int32_t kCharsetGb2312 = 134;
constexpr int32_t kCharsetLatin = 0;


// Text that cannot be converted gives an empty string, so a message is still built, only without
// the name.
std::string Ansi(const std::u16string& text)
{
    return platform::Utf16ToAnsi(text).value_or("");
}

}  // namespace

CTxt2QUIREngine::CTxt2QUIREngine()
{
    dpi = kScreenDpi;
    // An inch is 254 tenths of a millimetre, so at 96 dpi a pixel is about 2.646 units.
    pixelSize = 254.0 / dpi;
    InitFreeType();
}

CTxt2QUIREngine::~CTxt2QUIREngine()
{
    // The processor is still set here when Convert returned early after creating it. OP_Destroy
    // belongs to the same pair, so both run together or not at all.
    if (processor) {
        DestroySimpleBlockProcessor(processor);
        OP_Destroy();
    }
    // The faces were made from the FreeType libraries and have to go before DoneFreeType.
    latinFaceFile.reset();
    cjkFaceFile.reset();
    DoneFreeType();
}

// Fills the font names, sizes, page rectangle and margins that the later steps read, so it runs
// before the processor is created. Nothing here depends on the source text. Without options the
// built-in names and an A4 page apply.
int32_t CTxt2QUIREngine::PrepareFontsAndPage(const ConvertContext* context, std::u16string& outputFolder,
                                             Fonts& resolved)
{
    headerFontSize = 10.0f;
    cjkFontName = u"宋体";
    latinFontName = u"Calibri";
    if (options) {
        if (options->FONTNAME[0])
            cjkFontName = std::u16string(options->FONTNAME, BoundedLength(options->FONTNAME, 32));
        if (options->ENGLISHFONTNAME[0])
            latinFontName = std::u16string(options->ENGLISHFONTNAME, BoundedLength(options->ENGLISHFONTNAME, 32));
        // The range test below is written as "not above zero", so a NaN size also becomes 20.
        bodyFontSize = options->FONTSIZE;
        filterSwitch = options->FILTER;
        tabSize = options->TABSIZE;
    }
    // A size the layout cannot use falls back to the default.
    if (!(bodyFontSize > 0.0f) || bodyFontSize > 1000.0f)
        bodyFontSize = 20.0f;

    FontResolution cjk, latin;
    ResolveFontFileByCharset(options, cjkFontName.c_str(), kCharsetGb2312, cjk);
    ResolveFontFileByCharset(options, latinFontName.c_str(), kCharsetLatin, latin);
    // From here on there are two names for each font: the requested one, which is used to look up
    // files, and the resolved face, which goes into the document and the embedder.
    cjkFace = options && !cjk.resolvedFace.empty() ? cjk.resolvedFace : cjkFontName;
    latinFace = options && !latin.resolvedFace.empty() ? latin.resolvedFace : latinFontName;
    resolved.cjkPath = cjk.path;
    resolved.latinPath = latin.path;
    resolved.cjkDefault = cjk.usedDefault;
    resolved.latinDefault = latin.usedDefault;

    // The folder given by the context wins over the builder's; it is the one handed to the
    // embedders when they write.
    outputFolder = builder->GetWorkingFolder();
    if (context->WorkingFolder && *context->WorkingFolder)
        outputFolder = context->WorkingFolder;

    // A4 in tenths of a millimetre. The options give millimetres, and both sides must be positive
    // or neither is used.
    double width = 2100.0, height = 2970.0;
    if (options && options->PageSizeWidth > 0.0f && options->PageSizeHeight > 0.0f) {
        width = 10.0 * options->PageSizeWidth;
        height = 10.0 * options->PageSizeHeight;
    }
    // Margins keep the proportions they have on A4, 200 of 2100 and 250 of 2970. A page 1480 wide
    // gets side margins of about 141.
    marginLeft = marginRight = width * 200.0 / 2100.0;
    marginTop = marginBottom = height * 250.0 / 2970.0;
    pageRect = QOBRect{0.0, 0.0, width, height};

    const bool embedAll = options && options->QUIRFileType == 2;
    if (embedAll || IsFaceEmbedded(options, cjkFace.c_str())) {
        cjkEmbedder = std::make_unique<FontSubsetEmbedder>();
        // The embedder opens the font itself, so its result replaces the flag from the lookup
        // above. Convert bases its replacement warning on the CJK flag.
        resolved.cjkDefault = cjkEmbedder->Open(cjkFace.c_str(), options, kCharsetGb2312) != 0;
    }
    if (embedAll || IsFaceEmbedded(options, latinFace.c_str())) {
        latinEmbedder = std::make_unique<FontSubsetEmbedder>();
        resolved.latinDefault = latinEmbedder->Open(latinFace.c_str(), options, kCharsetLatin) != 0;
    }
    return QUIR_OK;
}

IQOBFont* CTxt2QUIREngine::FontObject(bool cjk)
{
    // The reference makes the assignment below fill the member, so each font is created and
    // registered once. If creation fails the member stays null and the next call tries again.
    IQOBFont*& font = cjk ? cjkFontObject : latinFontObject;
    if (font)
        return font;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    font = factory ? static_cast<IQOBFont*>(factory->CreateObject(QOB_KIND_FONT)) : nullptr;
    if (font) {
        font->SetFontName((cjk ? cjkFace : latinFace).c_str());
        builder->AddPublicResource(font);
    }
    return font;
}

// Lays out the header as one string and writes its glyphs into headerTextObject, which the pages
// then share by reference. Returns the right edge of the last glyph in page units, where Convert
// ends the rule, or 0.0 when the layout fails or yields no glyphs. The processor must exist
// already.
double CTxt2QUIREngine::LayoutTitle()
{
    // LayoutPage sets this shared size back to the body size before it lays out text.
    currentFontSize = headerFontSize;
    const double left = std::trunc(marginLeft), top = std::trunc(marginTop);
    const double right = std::trunc(pageRect.right - marginRight);
    const double bottom = std::trunc(marginTop + headerFontSize * kPoint) + 4.0;

    FontResolution face;
    ResolveFontFileByCharset(options, cjkFontName.c_str(), kCharsetLatin, face);
    // The processor takes pixels: a left edge of 200 units becomes about 75.6. The font size is
    // converted as well, 10 points giving about 13.3 pixels.
    const double band[4] = {left / pixelSize, top / pixelSize, right / pixelSize, bottom / pixelSize};
    processor->SetFontFile(1, face.path.c_str(), dpi * headerFontSize / 72.0);
    processor->SetBlockRect(band);
    processor->SetAlignment(0);
    const int result = processor->LayoutString(headerText.c_str(), 0);
    auto* enumerator = processor->GetLayoutEnumerator();
    // A full block is accepted too, so a header too long for the band keeps the glyphs that were
    // laid out.
    if ((result != ostral::kLayoutDone && result != ostral::kLayoutBlockFull) || !enumerator) {
        if (enumerator)
            enumerator->Clear();
        return 0.0;
    }

    // The glyphs are copied out first because the runs below look back at earlier ones and the
    // return value needs the last.
    std::vector<ostral::SimpleLayoutGlyph> glyphs;
    enumerator->Reset();
    while (enumerator->NextGlyph()) {
        glyphs.emplace_back();
        enumerator->GetGlyph(&glyphs.back());
    }
    enumerator->Clear();
    if (glyphs.empty())
        return 0.0;

    IQOBObjectFactory* factory = builder->GetObjectFactory();
    headerTextObject = factory ? static_cast<IQOBText*>(factory->CreateObject(QOB_KIND_TEXT)) : nullptr;
    if (headerTextObject) {
        headerTextObject->SetFontSize(headerFontSize);
        headerTextObject->SetFont(FontObject(true));
    }
    // Runs: broken at blanks, at line changes and where the spacing changes.
    size_t runStart = 0, runLength = 0;
    double runDistance = 0.0;
    // Writes runLength glyphs from runStart as one text code, placed at the first glyph, and
    // empties the run. An empty run is ignored, so it may be called at every break.
    auto writeRun = [&]() {
        if (runLength == 0 || !headerTextObject)
            return;
        std::u16string run;
        for (size_t k = 0; k < runLength; ++k)
            run.push_back(glyphs[runStart + k].character);
        TextCodeRecord code{};
        code.text = run.c_str();
        code.x = left + glyphs[runStart].x * pixelSize;
        code.y = top + glyphs[runStart].y * pixelSize;
        // One distance serves the whole run, which is why a changed step has to end it. For a
        // single glyph runDistance may be left over from an earlier run, so 0 is written.
        code.charDistance = runLength > 1 ? runDistance : 0.0;
        headerTextObject->AddTextCode(code);
        runLength = 0;
    };
    for (size_t k = 0; k < glyphs.size(); ++k) {
        const ostral::SimpleLayoutGlyph& glyph = glyphs[k];
        const char16_t c = glyph.character;
        // Blanks and added glyphs are not written; the next run carries its own position, so the
        // gap remains. This also means that inside a run the previous glyph is always k - 1.
        if (IsTextBlank(c) || glyph.added) {
            writeRun();
            continue;
        }
        if (runLength > 0) {
            const ostral::SimpleLayoutGlyph& previous = glyphs[k - 1];
            const double step = (glyph.x - previous.x) * pixelSize;
            if (std::fabs(glyph.y - previous.y) > 0.0001) {
                writeRun();
            } else if (runLength == 1) {
                // The second glyph fixes the distance for the run.
                runDistance = step;
            } else if (std::fabs(step - runDistance) > 0.0001) {
                // The glyph before the changed step starts the next run.
                --runLength;
                writeRun();
                runStart = k - 1;
                runLength = 1;
                runDistance = step;
            }
        }
        if (runLength == 0)
            runStart = k;
        ++runLength;
        // The header is set in the CJK font whatever its characters.
        if (cjkEmbedder)
            cjkEmbedder->AddCode(c, 0);
        // ASCII characters go into the Latin subset as well, although the header's text object is
        // set in the CJK font.
        if (c < 128 && latinEmbedder)
            latinEmbedder->AddCode(c, 0);
    }
    writeRun();
    const ostral::SimpleLayoutGlyph& last = glyphs.back();
    return left + last.x * pixelSize + GetCharAdvance(last.character);
}

// Finds or creates the output page, sets its boxes and places the header on it. It runs only for
// pages in the range, before any body text of that page. The header objects must be complete by
// then, since the page only refers to them.
int32_t CTxt2QUIREngine::PreparePage(CZulPageBuilder*& page, int32_t pageNumber)
{
    page = builder->FindPage(pageNumber);
    if (!page) {
        // The pages before this one are done: they go into the book now.
        if (int32_t code = builder->FlushFinishedPages())
            return code;
        // The unique_ptr holds the page until AddPage, so a failed Initialize frees it and leaves
        // page null.
        auto fresh = std::make_unique<CZulPageBuilder>();
        if (int32_t code = fresh->Initialize(builder))
            return code;
        fresh->PageNumber = pageNumber;
        page = fresh.get();
        builder->AddPage(fresh.release());
    }
    // The extra margins widen the box outwards and leave the text where it is: a left margin of 5
    // mm moves the left edge from 0 to -50.
    QOBRect box = pageRect;
    if (options) {
        box.left -= 10.0 * options->PageMarginLeft;
        box.top -= 10.0 * options->PageMarginTop;
        box.right += 10.0 * options->PageMarginRight;
        box.bottom += 10.0 * options->PageMarginBottom;
    }
    page->SetPageBoxes(box);
    if (IQOBPage* target = page->page)
        target->SetPageBox(QOB_BOX_CONTENT, QOBPageBox{box.left + marginLeft, box.top + marginTop,
                                                       box.right - box.left - marginLeft - marginRight,
                                                       box.bottom - box.top - marginTop - marginBottom});

    if (!options || !HasHeader(options))
        return QUIR_OK;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    // References are made for each page, while the rule and the text behind them exist once in the
    // document.
    auto* ruleRef = factory ? static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF)) : nullptr;
    auto* textRef = factory ? static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF)) : nullptr;
    if (!ruleRef || !textRef)
        return QUIR_E_NO_OBJECT;
    ruleRef->SetGraphicUnit(headerRule);
    textRef->SetGraphicUnit(headerTextObject);
    if (GetQUIRVersion(options) == 0) {
        ruleRef->SetBoundary(QOBRect{0.0, 0.0, 0.0, 0.0});
        textRef->SetBoundary(QOBRect{0.0, 0.0, 0.0, 0.0});
    }
    if (page->layers) {
        // Created on the first page that needs it and shared by the later ones.
        if (!headerColor) {
            headerColor = static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM));
            if (!headerColor)
                return QUIR_E_NO_OBJECT;
            if (!builder->GetPublicResources())
                return QUIR_E_NO_LAYER;
            builder->AddPublicResource(headerColor);
        }
        page->layers->SetDrawParam(headerColor);
    }
    // The header's band: as wide as the laid out text and one header font size high.
    page->layerRecord = QOBRect{marginLeft, marginTop, headerRight, marginTop + headerFontSize * kPoint};
    if (headerTextObject)
        page->AddContent(textRef);
    if (headerRule)
        page->AddContent(ruleRef);
    page->CloseContentLayer();
    return QUIR_OK;
}

// Fills one page from the text after consumed. A page outside the range is laid out too, with a
// null page, because only the layout tells where the next page begins. Returns QUIR_OK when the
// page is full or the text has ended.
int32_t CTxt2QUIREngine::LayoutPage(CTextFileRead& reader, int32_t pageNumber, int32_t sourcePage, bool inRange)
{
    pageNumberNow = pageNumber;
    if (!builder)
        return QUIR_E_NO_PAGE;
    CZulPageBuilder* page = nullptr;
    if (inRange)
        if (int32_t code = PreparePage(page, pageNumber))
            return code;

    currentFontSize = bodyFontSize;
    Area area{std::trunc(marginLeft), marginTop, std::trunc(pageRect.right - marginRight),
              std::trunc(pageRect.bottom - marginBottom)};
    // The rule lies 1.25 header sizes below the margin and the body starts at 1.5, which leaves a
    // quarter of the header size between them.
    if (options && HasHeader(options))
        area.top += 1.5 * headerFontSize * kPoint;
    area.top = std::trunc(area.top);

    // Done once, on the first page. textRead is set only after the fonts and the text are both in
    // place, and Convert tests it before it trusts textLength.
    if (!textRead) {
        // Both fonts again, now for the body text.
        FontResolution cjk, latin;
        ResolveFontFileByCharset(options, cjkFontName.c_str(), kCharsetGb2312, cjk);
        ResolveFontFileByCharset(options, latinFontName.c_str(), kCharsetLatin, latin);
        std::string latinPath, cjkPath;
        ToUtf8Path(latin.path.c_str(), latinPath);
        ToUtf8Path(cjk.path.c_str(), cjkPath);
        if (fontLibraryA && fontLibraryB) {
            latinFaceFile = std::make_unique<FreeTypeFace>(fontLibraryA->Get());
            cjkFaceFile = std::make_unique<FreeTypeFace>(fontLibraryB->Get());
            latinFaceFile->OpenFile(latinPath);
            cjkFaceFile->OpenFile(cjkPath);
        }
        const double size = dpi * currentFontSize / 72.0;
        // Slot 1 is the CJK font and slot 0 the Latin one. LayoutTitle may have left slot 1 at the
        // header size, so it has to be set again; 20 points are about 26.7 pixels.
        if (!processor->SetFontFile(1, cjk.path.c_str(), size) || !processor->SetFontFile(0, latin.path.c_str(), size))
            return kTextFontRejected;
        progress = 0.0f;
        // If the folder name cannot be converted, the empty string makes the store use the private
        // temporary folder.
        text.Open(platform::Utf16ToUtf8(builder->GetWorkingFolder()).value_or(std::string()));
        const bool read = reader.ReadAllText(text);
        if (estimator)
            estimator->EndStep();
        if (!read)
            return kTextUnreadable;
        textLength = static_cast<int64_t>(text.size());
        // Index of the last unit laid out, so -1 means none yet, and a text of 5 units is finished
        // when it reaches 4.
        consumed = -1;
        textRead = true;
    }

    bool done = false;
    // An empty text skips the loop at once. The page prepared above remains, so such a source
    // still gives one page when the range starts at page 1.
    while (!(reader.IsEof() && (textLength < 1 || consumed >= textLength - 1)) && !done) {
        // A text area lower than one line takes no text, or only by
        // overflowing it; a block that takes nothing would repeat forever.
        const int64_t before = consumed;
        int32_t code = area.bottom - area.top < bodyFontSize * kPoint
                           ? kTextLayoutFailed
                           : LayoutBlock(area, done, inRange, pageNumber, sourcePage, page);
        if (code == QUIR_OK && consumed == before)
            code = kTextLayoutFailed;
        if (code == kTextLayoutFailed)
            ReportMessage("The text area of a page is too small for one line of text.", QUIR_MESSAGE_ERROR);
        if (code)
            return code;
    }

    if (estimator) {
        estimator->SetFraction(progress);
        // The notification goes out once for the whole conversion, after the first page, whether
        // or not that page is in the range.
        if (!progressNotified) {
            static_cast<CGLAEstimateEngine*>(estimator)->Notify(1);
            progressNotified = true;
        }
    }
    if (inRange && callbacks) {
        SendPageEvent(pageNumber);
        ReportTableMessage(kMsgGeneratingPage, QUIR_MESSAGE_PAGE, pageNumber);
    }
    return QUIR_OK;
}

// Runs the whole conversion and returns the first error code met. An early return after the
// processor is created leaves it to the destructor; the normal end releases it here.
int32_t CTxt2QUIREngine::Convert(ConvertContext* context)
{
    if (!context)
        return QUIR_E_SOURCE;
    CTextFileRead reader(context->SourcePath);
    ReportTableMessage(kMsgGeneratingPages, QUIR_MESSAGE_STATUS);
    if (!builder || !builder->GetDocument())
        return QUIR_E_SOURCE;
    builder->GetPublicResources();
    // The text structure: root, body style and story; books of subset M
    // without it get their bare structure root as the other engines give it.
    if (UseTextStructure(options)) {
        if (int32_t code = builder->CreateStructureRoot())
            return code;
    } else if (options && options->QUIRFileType == 3) {
        builder->EnsureStructureRoot();
    }
    if (estimator) {
        const float phases[2] = {10.0f, 40.0f};
        static_cast<CGLAEstimateEngine*>(estimator)->SetPhases(2, phases);
        // The weight grows with the file size, one for each 40960 bytes, so a file of 409600 bytes
        // weighs 10.
        const float weight[1] = {static_cast<float>(reader.GetFileSize()) / 40960.0f};
        for (int k = 0; k < 3; ++k)
            estimator->AddSubPhases(1, weight);
        estimator->BeginStep();
    }
    std::u16string outputFolder;
    // Has to come before the body style and the processor, which take the face, the size and the
    // page rectangle from it.
    if (int32_t code = PrepareFontsAndPage(context, outputFolder, fonts))
        return code;
    if (UseTextStructure(options))
        builder->SetBodyStyleFont(cjkFace.c_str(), bodyFontSize, "GB");

    const std::u16string folder = platform::Utf8ToUtf16(platform::InstallFolder()).value_or(u"");
    OP_Initialize(folder.c_str());
    // The page rectangle in pixels; an A4 width of 2100 units is about 793.7.
    const double rect[4] = {pageRect.left / pixelSize, pageRect.top / pixelSize, pageRect.right / pixelSize,
                            pageRect.bottom / pixelSize};
    processor = CreateSimpleBlockProcessor(rect, ostral::kUnitPixels, dpi, nullptr);
    if (!processor) {
        // The destructor calls OP_Destroy only when there is a processor, so this path has to do
        // it.
        OP_Destroy();
        return kTextLayoutFailed;
    }
    // With user interface language 1 the processor keeps its own tab width and the option has no
    // effect.
    if (ReadUiLanguage() != 1)
        processor->SetTabWidth(tabSize);

    headerText = options && HasHeader(options) ? std::u16string(options->HEADER, BoundedLength(options->HEADER, 260))
                                               : std::u16string();
    // The header is laid out before the first page because PreparePage refers to its text, its
    // rule and headerRight.
    if (!headerText.empty()) {
        headerRight = LayoutTitle();
        IQOBObjectFactory* factory = builder->GetObjectFactory();
        headerRule = factory ? static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH)) : nullptr;
        if (headerRule) {
            const double y = marginTop + 1.25 * headerFontSize * kPoint;
            headerRule->AddMove(marginLeft, y);
            headerRule->AddLine(headerRight, y);
            builder->AddPublicResource(headerRule);
        }
        if (headerTextObject)
            builder->AddPublicResource(headerTextObject);
    }

    int32_t result = QUIR_OK;
    bool inRange = false;
    // sourcePage counts the pages laid out and written those put into the document. With pages 3
    // to 4 asked for and a first number of 1, source pages 1 and 2 are only laid out, then 3 and 4
    // become pages 1 and 2.
    for (int32_t sourcePage = 1, written = 1;; ) {
        // Until textRead is set the length is unknown, so LayoutPage runs at least once.
        if (textRead && reader.IsEof() && (textLength < 1 || consumed >= textLength - 1))
            break;
        if (sourcePage == context->FirstPage)
            inRange = true;
        result = LayoutPage(reader, context->FirstPageNumber + written - 1, sourcePage, inRange);
        if (result)
            return result;  // the destructor releases the processor
        ++sourcePage;
        // sourcePage is already the next page here, so the loop ends once the last one asked for
        // is done. -1 means up to the end of the text.
        if (context->LastPage != -1 && context->LastPage < sourcePage)
            break;
        if (inRange)
            ++written;
    }
    // The pages are built: the fonts' embedding and the save need no text.
    text.Close();

    IQOBObjectFactory* factory = builder->GetObjectFactory();
    // Holds a reference to the member, so the reset below frees the embedder itself as soon as its
    // font is written.
    struct Embedding {
        std::unique_ptr<FontSubsetEmbedder>& embedder;
        IQOBFont* font;
    } embeddings[2] = {{cjkEmbedder, cjkFontObject}, {latinEmbedder, latinFontObject}};
    for (Embedding& embedding : embeddings) {
        // A font that is not to be embedded, or for which no font object was made, gets no
        // package.
        if (!embedding.embedder || !embedding.font)
            continue;
        auto* package = factory ? static_cast<IQOBFontPackage*>(factory->CreateObject(QOB_KIND_FONT_PACKAGE)) : nullptr;
        if (!package)
            return QUIR_E_NO_OBJECT;
        builder->AddPublicResource(package);
        embedding.embedder->WriteEmbedded(package, embedding.font, outputFolder.c_str());
        embedding.embedder.reset();
    }
    // A failure here does not return at once: the code is kept in result so that the clean-up
    // below still runs.
    if (latinFontObject)
        result = BuildWidthsText(latinFontObject);
    if (estimator) {
        estimator->EndStep();
        static_cast<CGLAEstimateEngine*>(estimator)->Notify(0);
    }
    if (fonts.cjkDefault) {
        // The loaded text serves as the printf format and receives two strings, the wanted face
        // and then its replacement. A longer message is cut at 511 characters.
        const char* format = LoadMultiLanguageString(kMsgFontReplaced);
        if (format) {
            const std::string face = Ansi(cjkFace);
            const std::string stand = ReadUiLanguage() == 1 ? std::string("Times New Roman") : Ansi(u"宋体");
            char line[512];
            std::snprintf(line, sizeof line, format, face.c_str(), stand.c_str());
            ReportMessage(line, QUIR_MESSAGE_WARNING);
        }
    }
    DestroySimpleBlockProcessor(processor);
    // Cleared so that the destructor does not release the processor or call OP_Destroy a second
    // time.
    processor = nullptr;
    OP_Destroy();
    reader.Close();
    return result;
}
