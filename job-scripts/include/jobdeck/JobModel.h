#pragma once
// The saved form of a job as linked lists of small classes, exchanged with
// PARAMS_CreatJobDeck, PARAMS_ParserJobDeck and PARAMS_DeltetAllJobList.
//
// Texts are narrow, in the ANSI code page, each a new[] block owned by its
// object (null when absent) and released with delete[] by the destructor,
// which also nulls the pointer. Every list is singly linked through Next and
// ends with null; nested lists (CZidJob::PsFiles, CPageMerge::Items) are freed
// item by item by PARAMS_DeltetAllJobList, not by the owning destructor.
// Either side may create objects; the virtual destructor frees them.
#include <cstdint>
#include <cstring>

namespace jobdeck {

// A new[] copy of a narrow text; null for null.
inline char* CopyJobText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}

inline void FreeJobText(char*& text)
{
    delete[] text;
    text = nullptr;
}

}  // namespace jobdeck

class CPsFileItem
{
public:
    virtual ~CPsFileItem() { jobdeck::FreeJobText(PsFile); }

    char* PsFile = nullptr;  // source document
    int32_t PageNumberStart = 0;
    int32_t PageNumberEnd = 0;
    int32_t IsCover = 0;  // 1 when this document is the cover
    CPsFileItem* Next = nullptr;
};

class CZidJob
{
public:
    virtual ~CZidJob()
    {
        jobdeck::FreeJobText(ZidFile);
        jobdeck::FreeJobText(CoverFile);
    }

    char* ZidFile = nullptr;  // output e-book
    CPsFileItem* PsFiles = nullptr;
    char* CoverFile = nullptr;
    int32_t Type = 1;  // 1 QUIR target, 0 ZID target
    CZidJob* Next = nullptr;
};

class CPsJob
{
public:
    virtual ~CPsJob()
    {
        jobdeck::FreeJobText(PsFile);
        jobdeck::FreeJobText(JobParameter);
        jobdeck::FreeJobText(Rotate);
        jobdeck::FreeJobText(PictureFile);
    }

    char* PsFile = nullptr;
    char* JobParameter = nullptr;  // parameter template name
    char* Rotate = nullptr;
    char* PictureFile = nullptr;
    int32_t AddAllCover = 0;
    CPsJob* Next = nullptr;
};

class CPageMergePsItem
{
public:
    virtual ~CPageMergePsItem() { jobdeck::FreeJobText(MergePsFile); }

    char* MergePsFile = nullptr;
    int32_t MergePsPage = 0;
    CPageMergePsItem* Next = nullptr;
};

class CPageMerge
{
public:
    virtual ~CPageMerge() { jobdeck::FreeJobText(MergeZidFile); }

    char* MergeZidFile = nullptr;
    int32_t MergeZidPage = 0;
    CPageMergePsItem* Items = nullptr;
    CPageMerge* Next = nullptr;
};

class CWaterMarkSet
{
public:
    virtual ~CWaterMarkSet()
    {
        jobdeck::FreeJobText(FontName);
        jobdeck::FreeJobText(ImagePath);
        jobdeck::FreeJobText(SourceText);
    }

    int32_t OnPaper = 0;
    int32_t OnScreen = 0;
    float HOffset = 0.0f;
    float VOffset = 0.0f;
    float BoxCy = 0.0f;
    float BoxCx = 0.0f;
    int32_t FontSize = 0;
    int32_t HAlign = 0;
    int32_t VAlign = 0;
    int32_t Type = 0;
    int32_t Opacity = 0;
    int32_t Rotation = 0;
    int32_t TxtColor = 0;
    int32_t SourceType = 0;
    int32_t PageRangeFrom = 0;
    int32_t PageRangeTo = 0;
    int32_t PageRangeType = 0;
    char* FontName = nullptr;
    char* ImagePath = nullptr;
    char* SourceText = nullptr;
};

class CAttachmentFile
{
public:
    virtual ~CAttachmentFile() { jobdeck::FreeJobText(Path); }

    char* Path = nullptr;
    CAttachmentFile* Next = nullptr;
};

// Password fields hold at most 23 bytes and a terminator. The saved form never
// stores the passwords (only the four permission flags), so a job file on disk
// carries no secret.
struct SecuritySetRecord
{
    char UserPWD[24];
    char AdminPWD[24];
    int32_t AllowPageEdit;
    int32_t AllowContentEdit;
    int32_t AllowPrint;
    int32_t AllowCopy;
};
static_assert(sizeof(SecuritySetRecord) == 64);
