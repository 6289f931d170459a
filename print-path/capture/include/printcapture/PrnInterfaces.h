#pragma once
// The interfaces the printer side programs against: the builder PrintToQUIR
// returns, the job document it makes per printed document and the printed
// page. Virtual operations are declared in their slot order.
#include <cstdint>
#include <memory>

#include "printcapture/PrintRecords.h"

class CPrnDoc;
class CPrnPage;

// Result codes of print capture (0 success; builder-kernel codes pass through).
enum PrintCaptureResult : int32_t {
    kPrintNoTemplate = -1,
    kPrintNoPathRecord = 16644,
    kPrintNoKernel = 16897,
    kPrintNoBuilderFile = 16898,
    kPrintNoOutline = 16899,
    kPrintNoPage = 16900,
    kPrintNoResources = 16901,
    kPrintNoLayer = 16902,
    kPrintNoObject = 16903,
    kPrintNoImage = 16905,
    kPrintNoPathPage = 17155,
    kPrintNoFontEmbed = 17156,
    kPrintNoPath = 17159,
    kPrintNoSecurity = 19201,
    kPrintNoEncoding = 19713,
};

class CPrnBuilder {
public:
    virtual CPrnDoc* NewDocument(const JobRecord* record) = 0;
    virtual void Shutdown() = 0;
    virtual int32_t Init() = 0;
    virtual void Release() = 0;
    virtual void DeleteDocument(CPrnDoc* document) = 0;
    virtual int32_t Version() = 0;
    virtual ~CPrnBuilder() = default;
};

class CPrnDoc {
public:
    virtual ~CPrnDoc() = default;
    virtual int32_t Create() = 0;
    virtual int32_t FinalSave() = 0;
    virtual void SetOutputPath(const char16_t* path) = 0;
    virtual int32_t AddPage(CPrnPage* page) = 0;
    virtual int32_t AddFont(FontRecord* record) = 0;
    virtual FontRecord* FindFont(int32_t fontId) = 0;
    virtual int32_t BeginJob(const JobSettings* settings) = 0;
    virtual void WriteLog(const char* text) {}
    // The job document's own operations (slots 9-11 of the QUIR document).
    // a and b are kept with the page; width and height in page units.
    virtual CPrnPage* NewPage(int32_t a, int32_t b, int32_t width, int32_t height) = 0;
    // MD5 into out: 1 done, 0 failed.
    virtual int32_t DigestBuffer(const void* bytes, int32_t length, uint8_t out[16]) = 0;
    virtual int32_t DigestFile(const char16_t* path, uint8_t out[16]) = 0;
};

class CPrnPage {
public:
    virtual ~CPrnPage() = default;
    virtual void SetIndex(int32_t index) {}
    virtual int32_t StartPage() { return 1; }
    virtual int32_t EndPage() { return 1; }
    virtual void AddText(const TextRecord* run, FontRecord* font) {}
    virtual void QueueText(const TextRecord* run) {}
    virtual int32_t UseFont(FontRecord* font) { return -1; }
    virtual void AddImage(const ImageRecord* image) {}
    virtual void QueueImages(const ImageRecord* first) {}
    virtual void Draw(const PathRecord* path) {}
    virtual void QueuePaths(const PathRecord* first) {}
    // As AddImage, with the owner of the record's header and bits: they stay
    // valid and unchanged while it lives, so the page may code the image
    // after the call returns.
    virtual void AddImageHeld(const ImageRecord* image, std::shared_ptr<const void> owner) { AddImage(image); }
};

// The version Version() answers.
inline constexpr int32_t kPrintBuilderVersion = 254;
