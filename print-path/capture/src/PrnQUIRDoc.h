#pragma once
// CPrnQUIRDoc: one printed document turned into one QUIR file through the
// builder kernel. The printer side calls Create, SetOutputPath (optional),
// BeginJob, NewPage per page, FinalSave; the builder destroys it.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FontEmbed.h"
#include "ImageCodings.h"
#include "JobLog.h"
#include "PrintWatermark.h"
#include "PrintedImages.h"
#include "StagedBook.h"
#include "WordInfoLibrary.h"
#include "platform/InstalledFontTable.h"
#include "printcapture/PrnInterfaces.h"

class CParaTPLX;
class IQOBDoc;
class IQOBFile;
class IQOBObjectFactory;
class IQOBResource;
class IQOBFontPackage;
class CGLADataPackage;
class CPrnQUIRPage;
namespace quircore {
class ZemKernelWarmup;
}

class CUtil {
public:
    virtual ~CUtil() = default;
};

class CPrnQUIRDoc final : public CPrnDoc {
public:
    CPrnQUIRDoc(const JobRecord* record, std::u16string workFolder);
    ~CPrnQUIRDoc() override;

    int32_t Create() override;
    int32_t FinalSave() override;
    void SetOutputPath(const char16_t* path) override;
    int32_t AddPage(CPrnPage* page) override;
    int32_t AddFont(FontRecord* record) override;
    FontRecord* FindFont(int32_t fontId) override;
    int32_t BeginJob(const JobSettings* settings) override;
    void WriteLog(const char* text) override;
    CPrnPage* NewPage(int32_t a, int32_t b, int32_t width, int32_t height) override;
    int32_t DigestBuffer(const void* bytes, int32_t length, uint8_t out[16]) override;
    int32_t DigestFile(const char16_t* path, uint8_t out[16]) override;

    // For the pages.
    IQOBDoc* BuilderDoc() const { return m_doc; }
    IQOBObjectFactory* Factory() const { return m_factory; }
    IQOBResource* PublicResources() const { return m_publicRes; }
    // The job's watermark; null when none was asked for.
    printcap::CWatermark* Watermark() const { return m_watermark.get(); }
    // The images of the job by digest.
    printcap::ImageDigestMap& ImageDigests() { return m_imageDigests; }
    // The job's image store in the work folder, made on first use; null when
    // it cannot be made.
    CGLADataPackage* ImageStore();
    // The images coded beside the page loop; every one is finished before an
    // image is given its bytes in place and before the book is saved.
    printcap::CImageCodings& ImageCodings() { return m_imageCodings; }
    CParaTPLX* Template() const { return m_template.get(); }
    CLog& Log() { return m_log; }
    int32_t QUIRVersion() const;
    int32_t QUIRFileType() const;
    bool IsPowerPointSource() const;
    double SlideWidth() const { return m_slideWidth; }
    double SlideHeight() const { return m_slideHeight; }
    void SetFirstBodyBox(const double box[4]);
    const double* FirstBodyBox() const { return m_firstBodyBox; }
    // The reflow structure of Word areas: file type M, or not A with WORDSac.
    bool FlowWanted() const;
    // The template's installed-font table (face key -> file), scanned on first use.
    const platform::InstalledFontTable& InstalledFonts();
    // The job's font tables (installed fonts, PostScript names, the
    // template's lists), made on first use after the template is loaded.
    const printcap::PrintFontTables& FontTables();
    // The template's substitute over the record's face, when it names one that fits.
    void SubstituteFace(FontRecord& font);
    // True when the font's codes are recorded for embedding.
    bool WillEmbed(const FontRecord& font);
    // The texts of the builder's language library (empty without one).
    void SetLanguageStrings(std::function<std::u16string(int32_t)> strings) { m_languageStrings = std::move(strings); }
    std::u16string LanguageString(int32_t id) const { return m_languageStrings ? m_languageStrings(id) : std::u16string(); }
    // The faces substituted while embedding: (face, face used), once per face.
    const std::vector<std::pair<std::u16string, std::u16string>>& Substitutions() const { return m_substitutions; }

    // Printed page -> output page (0: removed), made by FinalSave.
    const std::vector<int32_t>& PageNumberMap() const { return m_pageNumberMap; }
    const JobRecord& Record() const { return *m_record; }
    // The printed pages in printing order.
    const std::vector<CPrnPage*>& Pages() const { return m_pages; }
    // The Word structure file named by the job, empty for none.
    const std::u16string& WordInfoFile() const { return m_wordInfoFile; }
    CWordInfoLibrary& WordInfo() { return m_wordInfo; }
    const std::u16string& WorkFolder() const { return m_workFolder; }
    int32_t JobId() const { return m_jobId; }
    // The cover is made from page 1 when no cover file was given.
    bool CoverFromFirstPage() const { return m_coverFromFirstPage; }

private:
    void MapPages();
    // Hands the ended pages to the builder's page writers every few pages,
    // so that the save writes only the last ones (FlushEndedPages); between
    // those flushes, stores the pages the writers are through with.
    void FlushBesidePages();
    // True when nothing that FinalSave does before the save changes a page
    // already drawn: no blank page removed, no flow structure, no Word links.
    bool PagesFinalOnceEnded() const;
    // The printed pages from m_flushedPrinted on that may be written now:
    // ended, in a row, and holding no image a later page could make public.
    size_t WritablePagesEnd();
    // Reads the job's security file and protects the builder document; the
    // result is kept for FinalSave.
    int32_t ApplyJobSecurity(const std::u16string& path);
    void FreeFonts();
    // Embeds the used codes of every font the template wants embedded.
    void EmbedFonts();
    void ReportSubstitutions();
    // Reads the watermark settings and builds its graphic.
    void PrepareWatermark(const std::u16string& path);

    std::vector<CPrnPage*> m_pages;
    int32_t m_pageCount = 0;
    std::vector<std::unique_ptr<FontRecord>> m_fonts;
    int32_t m_lastFontId = 0;
    std::unique_ptr<JobRecord> m_record;
    std::u16string m_workFolder;
    IQOBFile* m_file = nullptr;
    IQOBDoc* m_doc = nullptr;
    IQOBObjectFactory* m_factory = nullptr;
    IQOBResource* m_publicRes = nullptr;
    std::unique_ptr<CParaTPLX> m_template;
    CUtil m_util;
    CLog m_log;
    std::u16string m_wordInfoFile;
    std::u16string m_sourceName;
    double m_slideWidth = 0, m_slideHeight = 0;
    double m_firstBodyBox[4] = {};
    double m_unit = 0.1;
    std::chrono::steady_clock::time_point m_jobStart;
    std::string m_logPath;
    std::vector<int32_t> m_pageNumberMap;
    // The book being saved while the pages are printed (made at the first
    // flush beside the page loop), its save begun or refused, and the
    // printed and builder pages handed to the builder so far.
    std::unique_ptr<printcap::StagedBook> m_book;
    bool m_saveBegun = false;
    bool m_saveRefused = false;
    int32_t m_flushFailure = 0;
    size_t m_flushedPrinted = 0;
    int32_t m_flushedBuilderPages = 0;
    std::unique_ptr<printcap::PrintFontTables> m_fontTables;
    printcap::ImageDigestMap m_imageDigests;
    std::unique_ptr<printcap::CWatermark> m_watermark;
    std::unique_ptr<CGLADataPackage> m_imageStore;
    bool m_imageStoreTried = false;
    printcap::CImageCodings m_imageCodings;
    IQOBFontPackage* m_fontPackage = nullptr;
    std::vector<std::pair<std::u16string, std::u16string>> m_substitutions;
    std::function<std::u16string(int32_t)> m_languageStrings;
    int32_t m_jobId = 0;
    bool m_coverFromFirstPage = true;
    // The document kernel started while the pages are printed, for the cover
    // drawn from page 1 after the save.
    std::unique_ptr<quircore::ZemKernelWarmup> m_kernelWarmup;
    int32_t m_securityResult = 0;
    // Its parser is stopped and the library unloaded with the document.
    CWordInfoLibrary m_wordInfo;
};

// The default output of a document whose printer side never names one.
inline constexpr char16_t kDefaultPrintOutput[] = u"Dravo-print.quir";
