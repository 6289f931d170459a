// The print job document.
#include "PrnQUIRDoc.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BookInfo.h"
#include "PrintCover.h"
#include "PrintEnv.h"
#include "PrintSecurity.h"
#include "PrintTemplate.h"
#include "PrnQUIRPage.h"
#include "StagedBook.h"
#include "FlowStructure.h"
#include "WordLinks.h"
#include "base/Crypto.h"
#include "printjob/PrintProgress.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "qob/GLADataPackage.h"
#include "qob/QOBKernel.h"
#include "qob/objects/Font.h"
#include "quircore/ZemKernelLoader.h"
#include "settings/ParaTPLX.h"

namespace {

// The version of the watermark record: the registry's product version, else the build's.
std::u16string WatermarkVersion()
{
    // A registry value that is present but empty counts as absent and falls through to the build's
    // numbers. One that does not convert from UTF-8 gives an empty version text, not the build's.
    if (auto value = platform::RegistryReadString("HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version", "Version"))
        if (!value->empty())
            return platform::Utf8ToUtf16(*value).value_or(u"");
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", int(DRAVO_VERSION_MAJOR), int(DRAVO_VERSION_MINOR),
                  int(DRAVO_VERSION_PATCH), int(DRAVO_VERSION_TWEAK));
    // Widening char by char is enough here because the text holds digits, dots and perhaps a minus
    // sign, which have the same codes in UTF-16.
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

long MsSince(std::chrono::steady_clock::time_point since)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Folds ASCII letters only, so accented or other non-Latin letters in a face name must match
// exactly.
char16_t FoldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Compares at most `units` code units and stops early at a shared terminator. The mismatch test
// runs first, so a[k] being zero means b[k] is zero too. Names that agree over all the units count
// as the same even without a terminator.
bool SameFaceName(const char16_t* a, const char16_t* b, size_t units)
{
    for (size_t k = 0; k < units; ++k) {
        if (FoldCase(a[k]) != FoldCase(b[k]))
            return false;
        if (a[k] == u'\0')
            return true;
    }
    return true;
}

// The pages handed to the builder's page writers at a time while the next
// ones are printed.
constexpr size_t kPrintFlushBatch = 8;

// Subset and version codes of the builder from the template's values.
int32_t SubsetCode(int32_t fileType)
{
    // File types other than 2 and 3, including the 0 that QUIRFileType gives without a template,
    // select the full subset.
    return fileType == 2 ? QOB_SUBSET_A : fileType == 3 ? QOB_SUBSET_M : QOB_SUBSET_FULL;
}

int32_t VersionCode(int32_t version)
{
    return version == 0 ? QOB_VERSION_10 : version == 1 ? QOB_VERSION_11 : QOB_VERSION_12;
}

}  // namespace

// Keeps its own copy of the job record, so later changes to paths never reach the caller's. A null
// record becomes an all-zero one.
CPrnQUIRDoc::CPrnQUIRDoc(const JobRecord* record, std::u16string workFolder)
    : m_record(std::make_unique<JobRecord>()), m_workFolder(std::move(workFolder))
{
    if (record)
        std::memcpy(m_record.get(), record, sizeof(JobRecord));
    else
        std::memset(m_record.get(), 0, sizeof(JobRecord));
    // This replaces any output path the record came with; SetOutputPath or BeginJob can name
    // another later. The folder and the file name are joined as they are, so the folder has to end
    // in a separator.
    printcap::SetFieldText(m_record->outputPath, kPrintTextUnits, m_workFolder + kDefaultPrintOutput);
    // The cover path comes straight from the record's bytes, so its last unit is forced to zero to
    // bound later reads of the field.
    m_record->coverPath[kPrintTextUnits - 1] = u'\0';
}

// Pages and font records go before the builder file, because they hold pointers to objects made
// through it. After a successful FinalSave m_file is already null and the file is not deleted
// twice.
CPrnQUIRDoc::~CPrnQUIRDoc()
{
    for (CPrnPage* page : m_pages)
        delete page;
    FreeFonts();
    m_template.reset();
    if (m_file)
        QOB_DeleteFile(m_file);
}

CGLADataPackage* CPrnQUIRDoc::ImageStore()
{
    // The flag is set before the attempt, so a store that fails to open is not tried again for
    // each image; later calls just return null.
    if (!m_imageStoreTried) {
        m_imageStoreTried = true;
        auto store = std::make_unique<CGLADataPackage>(printcap::NarrowPath(m_workFolder));
        if (store->IsOpen())
            m_imageStore = std::move(store);
    }
    return m_imageStore.get();
}

void CPrnQUIRDoc::FreeFonts()
{
    // The code nodes are a plain linked list owned by the font record, so they need deleting by
    // hand. The next pointer is read before its node is gone, and clearing the records first would
    // lose the lists.
    for (auto& font : m_fonts) {
        for (FontCodeNode* node = font->codesHead; node;) {
            FontCodeNode* next = node->next;
            delete node;
            node = next;
        }
        font->codesHead = font->codesTail = nullptr;
    }
    m_fonts.clear();
}

// Must succeed before pages are printed: the document, factory and public resources that other
// methods use are set here. Returns 0 when all of them are there, otherwise the code of what is
// missing.
int32_t CPrnQUIRDoc::Create()
{
    if (!m_file)
        m_file = QOB_CreateFile(m_workFolder.empty() ? nullptr : m_workFolder.c_str());
    m_doc = m_file ? m_file->AddDocument() : nullptr;
    if (!m_doc)
        return kPrintNoBuilderFile;
    m_factory = m_doc->GetObjectFactory();
    m_publicRes = m_doc->GetPublicRes();
    if (!m_factory)
        return kPrintNoBuilderFile;
    return m_publicRes ? 0 : kPrintNoResources;
}

void CPrnQUIRDoc::SetOutputPath(const char16_t* path)
{
    // An empty path is ignored, so a job that names no destination keeps the path set before, at
    // first the default one.
    const std::u16string text = printcap::FieldText(path, kPrintTextUnits);
    if (!text.empty())
        printcap::SetFieldText(m_record->outputPath, kPrintTextUnits, text);
}

CPrnPage* CPrnQUIRDoc::NewPage(int32_t a, int32_t b, int32_t width, int32_t height)
{
    // Flushing comes before the new page is added, so the page count it tests covers the pages
    // printed so far. With a batch of 8, the first flush is tried when page 9 is asked for.
    FlushBesidePages();
    auto* page = new CPrnQUIRPage(this, a, b, width, height);
    AddPage(page);
    return page;
}

// Takes ownership: the destructor deletes each page added here. Indexes start at 0 and follow
// printing order.
int32_t CPrnQUIRDoc::AddPage(CPrnPage* page)
{
    if (!page)
        return 0;
    page->SetIndex(m_pageCount++);
    m_pages.push_back(page);
    return 1;
}

// Returns the id of a matching font or registers a new one; -1 means there is no template or no
// record. Two records are the same font when italic, bold, embedAlways and the face name without
// ASCII case agree.
int32_t CPrnQUIRDoc::AddFont(FontRecord* record)
{
    if (!m_template || !record)
        return -1;
    // Forces a terminator into the 128-unit name before it is compared or handed to the builder.
    record->faceName[127] = u'\0';
    for (auto& font : m_fonts) {
        if (font->italic == record->italic && font->bold == record->bold && font->embedAlways == record->embedAlways &&
            SameFaceName(font->faceName, record->faceName, 128)) {
            ++font->matchCount;
            // Once a font is asked for with a different lastPage, the stored value becomes -1 to
            // mark that no single page holds its uses.
            if (font->lastPage != record->lastPage)
                font->lastPage = -1;
            record->fontId = font->fontId;
            return font->fontId;
        }
    }
    // The builder object may be null. The font still gets an id and a record, and EmbedFonts
    // passes over it.
    auto* object = m_factory ? static_cast<IQOBFont*>(m_factory->CreateObject(QOB_KIND_FONT)) : nullptr;
    if (object) {
        object->SetFontName(record->faceName);
        if (record->bold)
            object->SetWeight(600);
        if (record->italic)
            object->SetItalic(-1);
        // Version 0 takes the OTHER encoding whatever the charset; the symbol charset, 2, is
        // looked at for later versions only.
        if (QUIRVersion() == 0)
            object->SetEncoding(QOB_ENCODING_OTHER);
        else if (record->charset == 2)
            object->SetEncoding(QOB_ENCODING_SYMBOL);
    }
    // Each record is allocated on its own, so pointers from FindFont stay valid while m_fonts
    // grows.
    auto copy = std::make_unique<FontRecord>(*record);
    copy->font = object;
    // The stored record starts with an empty code list. Keeping the caller's nodes would make
    // FreeFonts delete nodes that belong to someone else.
    copy->codesHead = copy->codesTail = nullptr;
    // The counter is raised before use, so ids start at 1 and neither 0 nor -1 is ever a
    // registered font.
    copy->fontId = ++m_lastFontId;
    record->font = object;
    record->fontId = copy->fontId;
    m_fonts.push_back(std::move(copy));
    return m_lastFontId;
}

FontRecord* CPrnQUIRDoc::FindFont(int32_t fontId)
{
    for (auto& font : m_fonts)
        if (font->fontId == fontId)
            return font.get();
    return nullptr;
}

int32_t CPrnQUIRDoc::QUIRVersion() const
{
    return m_template ? m_template->GetNormalOptions()->QUIRVersion : 2;
}

int32_t CPrnQUIRDoc::QUIRFileType() const
{
    return m_template ? m_template->GetGeneralOptions()->QUIRFileType : 0;
}

bool CPrnQUIRDoc::IsPowerPointSource() const
{
    return printcap::ExtensionStartsWith(m_sourceName, u"ppt");
}

bool CPrnQUIRDoc::FlowWanted() const
{
    if (!m_template)
        return false;
    const int32_t type = QUIRFileType();
    // PagesFinalOnceEnded asks the same question, so a job that wants the structure has no pages
    // written before FinalSave builds it.
    return type == 3 || (type != 2 && m_template->GetNormalOptions()->WORDSac != 0);
}

void CPrnQUIRDoc::SetFirstBodyBox(const double box[4])
{
    std::copy_n(box, 4, m_firstBodyBox);
}

const platform::InstalledFontTable& CPrnQUIRDoc::InstalledFonts()
{
    return FontTables().installed;
}

const printcap::PrintFontTables& CPrnQUIRDoc::FontTables()
{
    // Built once from the template loaded at that moment and then kept, so a first call before
    // BeginJob loads the template would fix tables without its lists.
    if (!m_fontTables) {
        m_fontTables = printcap::MakeFontTables(m_template.get());
        // The lambda looks the strings up when it is called, so SetLanguageStrings may come after
        // the tables are made. It captures this, which is valid as long as the document owns the
        // tables.
        m_fontTables->uiString = [this](int32_t id) { return LanguageString(id); };
    }
    return *m_fontTables;
}

void CPrnQUIRDoc::SubstituteFace(FontRecord& font)
{
    // Substitutes come from a user template's list only: no list, no font scan.
    if (!m_template || m_template->GetFontOptions()->SubstituteFonts.empty())
        return;
    printcap::ApplyFontSubstitution(font.faceName, 128, FontTables());
}

// The tests go from cheap to costly: the record's own flag, then the template, then file type 2,
// which embeds every font, and last the template's lists, which may need the font tables.
bool CPrnQUIRDoc::WillEmbed(const FontRecord& font)
{
    if (font.embedAlways != 0)
        return true;
    if (!m_template)
        return false;
    if (QUIRFileType() == 2)
        return true;
    // Without a list nothing else is embedded: no font scan for it.
    const TemplateFontSettings& fonts = *m_template->GetFontOptions();
    if (!fonts.EmbeddedAllTruetype && fonts.EmbeddedFonts.empty())
        return false;
    return printcap::IsEmbeddedFont(FontTables(), printcap::FieldText(font.faceName, 128));
}

void CPrnQUIRDoc::EmbedFonts()
{
    const bool subsetA = QUIRFileType() == 2;
    for (auto& font : m_fonts) {
        if (!font->font || !m_publicRes)
            continue;
        // Subset A writes embedded fonts only: a font no text drew with is left out.
        if (!(subsetA && !font->codesHead))
            m_publicRes->AddObject(font->font);
        if (!WillEmbed(*font))
            continue;
        // One package serves all embedded fonts and is made when the first one needs it. If it
        // cannot be made, embedding stops for the remaining fonts and the save goes on.
        if (!m_fontPackage) {
            m_fontPackage = static_cast<IQOBFontPackage*>(m_factory->CreateObject(QOB_KIND_FONT_PACKAGE));
            if (!m_fontPackage) {
                m_log.Write("嵌入字体失败，错误ID：%d", int(kPrintNoFontEmbed));
                return;
            }
            m_publicRes->AddObject(m_fontPackage);
        }
        const std::u16string face = printcap::FieldText(font->faceName, 128);
        printcap::FontEmbedCollector collector;
        std::u16string realFace;
        const int32_t substituted =
            collector.OpenFontForFace(face, FontTables(), font->vertical, realFace, int32_t(font->charset));
        for (const FontCodeNode* node = font->codesHead; node; node = node->next) {
            // A node holds either a character or a glyph: -1 as character means the glyph index
            // counts, and a negative glyph is then skipped.
            if (node->character != -1)
                collector.AddCode(uint32_t(node->character), true);
            else if (node->glyph >= 0)
                collector.AddCode(uint32_t(node->glyph), false);
        }
        // A font drawn with no code is not embedded (and gets no map).
        if (collector.CodeCount() == 0)
            continue;
        if (substituted) {
            const bool listed = std::any_of(m_substitutions.begin(), m_substitutions.end(), [&](const auto& entry) {
                // Comparing one unit past the face takes in its terminator, so a name that merely
                // begins the same does not match: for "Arial" six units are compared, and "Arial
                // Narrow" differs at the sixth.
                return SameFaceName(entry.first.c_str(), face.c_str(), face.size() + 1);
            });
            if (!listed)
                m_substitutions.emplace_back(face, realFace);
        }
        if (!collector.EmbedSubset(m_workFolder, m_fontPackage, font->font))
            m_log.Write("嵌入字体失败，错误ID：%d", int(kPrintNoFontEmbed));
    }
}

void CPrnQUIRDoc::PrepareWatermark(const std::u16string& path)
{
    // The object is kept even when the settings turn out invalid or the graphic fails, so
    // Watermark() is non-null whenever a watermark file was named. A failed build is logged and
    // does not stop the job.
    m_watermark = std::make_unique<printcap::CWatermark>();
    m_watermark->Load(printcap::NarrowPath(path));
    m_watermark->Prepare();
    if (m_watermark->Valid() && m_factory) {
        const int32_t built = m_watermark->Build(m_factory, FontTables(), m_workFolder, QUIRVersion());
        if (built != 0)
            m_log.Write("水印创建失败，错误ID：%d", int(built));
    }
}

void CPrnQUIRDoc::ReportSubstitutions()
{
    // The language library (and the dialog toolkit it brings) is mapped only
    // for a job that has a substitution to report.
    if (m_substitutions.empty())
        return;
    const std::u16string format = LanguageString(367);
    for (const auto& [face, used] : m_substitutions) {
        std::u16string text = format;
        // The placeholder is replaced as plain text, not through a printf call, so a percent sign
        // in a face name does no harm. With no language text at all, the bare face name is sent.
        const size_t at = text.find(u"%s");
        if (at != std::u16string::npos)
            text.replace(at, 2, face);
        else if (text.empty())
            text = face;
        printjob::SendPrintProgress(text.c_str(), m_jobId);
    }
}

// The order matters: the output path decides where the log goes, and the template must be loaded
// before the security and watermark steps, which read its version, file type and font lists.
int32_t CPrnQUIRDoc::BeginJob(const JobSettings* settings)
{
    if (!settings)
        return 0;
    const JobSettings& s = *settings;
    const std::u16string cover = printcap::FieldText(s.coverFile, kPrintTextUnits);
    if (!cover.empty())
        printcap::SetFieldText(m_record->coverPath, kPrintTextUnits, cover);
    m_jobId = s.jobId;
    // The book is written beside the output and renamed over it by a
    // successful save: nothing at the output path is deleted here.
    const std::u16string output = printcap::FieldText(s.destFile, kPrintTextUnits);
    SetOutputPath(output.c_str());

    const std::u16string outputPath = printcap::FieldText(m_record->outputPath, kPrintTextUnits);
    // The log sits beside the output: "book.quir" gives "book.quir.log".
    m_logPath = printcap::NarrowPath(outputPath) + ".log";
    m_log.Open(m_logPath);
    m_jobStart = std::chrono::steady_clock::now();
    m_log.Write("QUIR文档打印开始...");

    const std::u16string templateName = printcap::FieldText(s.tplName, kPrintTextUnits);
    // Without a template name the job still begins and pages can be added, but AddFont returns -1
    // and FinalSave ends with kPrintNoTemplate.
    if (!templateName.empty())
        m_template = printcap::LoadPrintTemplate(printcap::ChoosePrintTemplate(templateName));
    m_wordInfoFile = printcap::FieldText(s.wordInfoFile, kPrintTextUnits);
    printcap::WriteBookInfo(m_doc, s, *m_record, m_coverFromFirstPage);
    if (m_coverFromFirstPage && !m_kernelWarmup)
        m_kernelWarmup = std::make_unique<quircore::ZemKernelWarmup>(false);
    // The returned code is not looked at here; FinalSave reads m_securityResult instead. A job
    // with no security file leaves that at 0 and saves normally.
    ApplyJobSecurity(printcap::FieldText(s.securityFile, kPrintTextUnits));
    const std::u16string watermark = printcap::FieldText(s.watermarkFile, kPrintTextUnits);
    if (!watermark.empty())
        PrepareWatermark(watermark);

    m_sourceName = printcap::FieldText(s.srcFile, kPrintTextUnits);
    if (!m_sourceName.empty() && printcap::ExtensionStartsWith(m_sourceName, u"ppt")) {
        // Sizes are turned into units of m_unit, 0.1: a width of 254 becomes 2540. A NaN or
        // infinite size becomes 0 so it cannot spread into page geometry.
        m_slideWidth = std::isfinite(s.pptWidth) ? s.pptWidth / m_unit : 0.0;
        m_slideHeight = std::isfinite(s.pptHeight) ? s.pptHeight / m_unit : 0.0;
    }
    return 1;
}

int32_t CPrnQUIRDoc::ApplyJobSecurity(const std::u16string& path)
{
    if (!m_template)
        return kPrintNoTemplate;
    if (path.empty())
        return kPrintNoSecurity;
    const printcap::SecuritySettings settings = printcap::ReadSecuritySettings(printcap::NarrowPath(path));
    // Protection was asked for: a file that could not be trusted or objects
    // that are missing fail the save rather than leave the book open.
    int32_t result = settings.refused ? kPrintNoSecurity : 0;
    const int32_t version = QUIRVersion();
    // Protection is applied for versions 1 and 2 and for file types other than 2; in other cases
    // the settings are read but the document is left as it is.
    if (result == 0 && settings.enabled && QUIRFileType() != 2 && (version == 1 || version == 2))
        result = printcap::ApplySecurity(m_doc, settings, version);
    m_securityResult = result;
    return result;
}

void CPrnQUIRDoc::WriteLog(const char* text)
{
    m_log.WriteText(text);
}

void CPrnQUIRDoc::MapPages()
{
    // Every entry starts at 0, so pages that are removed, of another class or without a builder
    // page need no number. Three printed pages with the second blank and removed map to 1, 0, 2.
    m_pageNumberMap.assign(m_pages.size(), 0);
    const bool removeBlank = m_template && m_template->GetNormalOptions()->DeleteBlankPage == 1;
    int32_t output = 1;
    for (size_t k = 0; k < m_pages.size(); ++k) {
        auto* page = dynamic_cast<CPrnQUIRPage*>(m_pages[k]);
        if (!page)
            continue;
        if (removeBlank && page->IsBlank()) {
            if (page->BuilderPage() && m_doc)
                m_doc->RemovePage(page->BuilderPage());
            m_pageNumberMap[k] = 0;
            continue;
        }
        // A page still open, such as the last one printed, is ended here so its content is
        // complete before the save.
        if (!page->IsEnded())
            page->EndPage();
        m_pageNumberMap[k] = page->BuilderPage() ? output++ : 0;
    }
}

bool CPrnQUIRDoc::PagesFinalOnceEnded() const
{
    // A failed security step also stops early writing, since FinalSave will refuse that job
    // anyway.
    return m_template && m_record && m_securityResult == 0 &&
           m_template->GetNormalOptions()->DeleteBlankPage != 1 && !FlowWanted() && m_wordInfoFile.empty();
}

size_t CPrnQUIRDoc::WritablePagesEnd()
{
    // Starts at the first page not yet handed over and stops at the first one that is not ended,
    // because pages go to the builder in order without gaps.
    size_t end = m_flushedPrinted;
    while (end < m_pages.size()) {
        const auto* page = dynamic_cast<const CPrnQUIRPage*>(m_pages[end]);
        if (!page || !page->IsEnded())
            break;
        ++end;
    }
    // An image still in the resources of the page that first drew it moves
    // to the public resources when another page draws it: that page and the
    // ones after it wait for the save.
    for (const auto& entry : m_imageDigests)
        if (entry.second.firstPage > 0)
            end = std::min(end, size_t(entry.second.firstPage - 1));
    // firstPage counts from 1: with 16 ended pages and an image first drawn on page 12, the end
    // drops to 11. If that page was flushed long ago, the maximum keeps the end from moving back
    // behind what is already written.
    return std::max(end, m_flushedPrinted);
}

void CPrnQUIRDoc::FlushBesidePages()
{
    if (m_saveRefused || !m_file || !m_doc || m_pages.empty() || !PagesFinalOnceEnded())
        return;
    if (m_pages.size() % kPrintFlushBatch != 0) {
        // The pages the last flush left to the builder go once written.
        if (m_saveBegun) {
            // A failure once the save has begun cannot be undone by saving again, so the code is
            // kept for FinalSave to return and flushing stops.
            if (const int32_t code = m_doc->StoreWrittenPages()) {
                m_flushFailure = code;
                m_saveRefused = true;
            }
        }
        return;
    }
    // The images coded beside the pages get their bytes first; a page whose
    // image is still being coded is not written yet.
    m_imageCodings.FinishDone();
    // One image still being coded puts off the whole batch; the pages wait until the count next
    // reaches a multiple of 8, or for FinalSave.
    if (!m_imageCodings.Empty())
        return;
    const size_t end = WritablePagesEnd();
    int32_t builderPages = 0;
    for (size_t k = m_flushedPrinted; k < end; ++k) {
        // Printed and builder pages are counted apart, because a printed page may have no builder
        // page.
        const auto* page = dynamic_cast<const CPrnQUIRPage*>(m_pages[k]);
        if (page && page->BuilderPage())
            ++builderPages;
    }
    if (builderPages == 0) {
        m_flushedPrinted = end;
        return;
    }
    if (!m_saveBegun) {
        // The staged book stays local until BeginSave succeeds. If that fails, m_book is still
        // null, m_saveBegun stays false and FinalSave makes its own book and saves it whole.
        auto book = std::make_unique<printcap::StagedBook>(printcap::FieldText(m_record->outputPath, kPrintTextUnits));
        const NormalOptions& normal = *m_template->GetNormalOptions();
        if (m_file->BeginSave(book->Path().c_str(), SubsetCode(QUIRFileType()), VersionCode(normal.QUIRVersion),
                              nullptr) != 0) {
            // The pages wait for the save at the end, as without a flush.
            m_saveRefused = true;
            return;
        }
        m_book = std::move(book);
        m_saveBegun = true;
    }
    // The builder takes the total since the start, not the size of this batch: 8 pages flushed
    // before and 8 new ones pass 16. Both counters move on only after success.
    if (const int32_t code = m_doc->FlushPagesBeside(m_flushedBuilderPages + builderPages)) {
        m_flushFailure = code;
        m_saveRefused = true;
        return;
    }
    m_flushedBuilderPages += builderPages;
    m_flushedPrinted = end;
}

// Returns 0 or the first error. The checks up front run before any page is removed or font
// embedded, and each refusal closes the log with it kept so the reason can be read.
int32_t CPrnQUIRDoc::FinalSave()
{
    // The images still being coded get their bytes before any page is mapped
    // or removed.
    m_imageCodings.Finish();
    if (!m_template) {
        m_log.Write("保存失败，错误ID：%d", int(kPrintNoTemplate));
        m_log.Close(true);
        return kPrintNoTemplate;
    }
    if (!m_file || !m_doc) {
        m_log.Write("保存失败，错误ID：%d", int(kPrintNoBuilderFile));
        m_log.Close(true);
        return kPrintNoBuilderFile;
    }
    if (m_securityResult != 0) {
        m_log.Write("保存失败，错误ID：%d", int(m_securityResult));
        m_log.Close(true);
        return m_securityResult;
    }
    if (m_flushFailure != 0) {
        m_log.Write("保存失败，错误ID：%d", int(m_flushFailure));
        m_log.Close(true);
        return m_flushFailure;
    }
    const NormalOptions& normal = *m_template->GetNormalOptions();
    if (normal.QUIRVersion == 2) {
        // The template's values run the other way round: an option of 0 turns the mode on (1) and
        // any other value turns it off (0).
        m_doc->AddReadingMode({0, normal.ReadModePhone == 0 ? 1 : 0});
        m_doc->AddReadingMode({1, normal.ReadModePad == 0 ? 1 : 0});
        m_doc->AddReadingMode({2, normal.ReadModePC == 0 ? 1 : 0});
    }
    MapPages();
    EmbedFonts();
    if (m_watermark)
        m_watermark->Finish(m_publicRes, normal.QUIRVersion, WatermarkVersion());
    ReportSubstitutions();
    // After the page map: pages removed as blank carry no part of it.
    if (FlowWanted()) {
        const int32_t structure = printcap::BuildFlowStructure(*this);
        if (structure != 0)
            m_log.Write("流式结构未写入，错误ID：%d", int(structure));
    }
    if (!m_wordInfoFile.empty()) {
        printcap::AddWordLinks(*this, m_wordInfo, m_wordInfoFile);
        // The Word structure file is the job's: it goes once read.
        ::unlink(printcap::NarrowPath(m_wordInfoFile).c_str());
    }

    m_log.Write("开始最终保存文档...");
    const auto saveStart = std::chrono::steady_clock::now();
    const std::u16string output = printcap::FieldText(m_record->outputPath, kPrintTextUnits);
    // The book reaches the output only once it is final (its cover made):
    // whoever waits for the output may take it as soon as it is there.
    // A save begun beside the page loop writes the pages left and the rest.
    if (!m_book)
        m_book = std::make_unique<printcap::StagedBook>(output);
    printcap::StagedBook& book = *m_book;
    // After an early start the path, subset and version were already given to BeginSave, so
    // EndSave needs none of them.
    int32_t result = m_saveBegun ? m_file->EndSave()
                                 : m_file->Save(book.Path().c_str(), SubsetCode(QUIRFileType()),
                                                VersionCode(normal.QUIRVersion), nullptr);
    if (result == 0) {
        // The builder file is deleted before the cover step opens the book by its path. The
        // pointers obtained through it are cleared with it so nothing reaches them later.
        QOB_DeleteFile(m_file);
        m_file = nullptr;
        m_doc = nullptr;
        m_factory = nullptr;
        m_publicRes = nullptr;
        // A cover that cannot be made leaves the saved book as it is.
        if (m_coverFromFirstPage)
            printcap::MakeCoverFromFirstPage(book.Path());
        m_kernelWarmup.reset();
        // The book counts as saved only when it is in place at the output, so a failed publish
        // turns a good save into an error.
        if (!book.Publish())
            result = kPrintNoBuilderFile;
    }
    if (result == 0) {
        m_log.Write("结束最终保存文档，耗时:%ld毫秒。", MsSince(saveStart));
    } else {
        m_log.Write("保存失败，错误ID：%d", int(result));
    }
    m_log.Write("QUIR文档打印结束，总共转换耗时时间：%ld毫秒。", MsSince(m_jobStart));
    // The log survives a failure or an explicit keepLog; otherwise it is closed first and then
    // deleted, leaving just the book.
    const bool keep = result != 0 || m_log.keepLog;
    m_log.Close(keep);
    if (!keep && !m_logPath.empty())
        ::unlink(m_logPath.c_str());
    m_book.reset();
    return result;
}

int32_t CPrnQUIRDoc::DigestBuffer(const void* bytes, int32_t length, uint8_t out[16])
{
    // A null buffer is accepted when the length is 0, so empty input still gets a digest.
    if ((!bytes && length != 0) || length < 0 || !out)
        return 0;
    uint8_t* digest = nullptr;
    int digestLength = 0;
    const int result = Velmont_Digest(static_cast<const uint8_t*>(bytes), length, &digest, &digestLength, 256);
    // Anything but exactly 16 bytes counts as failure, since that is the room the caller's array
    // has; out is then left untouched.
    const bool ok = result == 0 && digest && digestLength == 16;
    if (ok)
        std::memcpy(out, digest, 16);
    // The digest buffer is released on success and failure alike; free accepts the null left by a
    // call that made none.
    std::free(digest);
    return ok ? 1 : 0;
}

int32_t CPrnQUIRDoc::DigestFile(const char16_t* path, uint8_t out[16])
{
    std::string bytes;
    const std::string narrow = printcap::NarrowPath(printcap::FieldText(path, kPrintTextUnits));
    // The whole file is read into memory, with 2^31 bytes as the limit passed to the reader. An
    // empty path or any status but Ok returns 0 without touching out.
    if (narrow.empty() || platform::ReadRegularFile(narrow, bytes, size_t(1) << 31) != platform::RegularFileStatus::Ok)
        return 0;
    return DigestBuffer(bytes.data(), int32_t(bytes.size()), out);
}
