/*
 * Fills a document's information record at the end of a conversion: creator, version, UTC creation
 * date, title, author, custom fields and cover. WriteBookInfo drives it, fetching the record from
 * the open document and setting the general fields first. A zid source then adds its GBK texts
 * through ApplyZidBookInfo and its cover through StoreZidCover, while a cover path in the context
 * takes the place of the container's picture. Optional parts that cannot be read are skipped, and
 * coverMissing tells afterwards whether a cover was stored.
 */
#include <cstring>
#include <memory>
#include <vector>

#include "core/BookInfo.h"
#include "core/ConvertContext.h"
#include "core/CoreStreams.h"
#include "core/DocBuilder.h"
#include "core/Extensions.h"
#include "base/FileHelpers.h"
#include "platform/ImageLibrary.h"
#include "core/OlderContainer.h"
#include "core/ProductSettings.h"
#include "base/WideText.h"
#include "platform/Registry.h"
#include "quircore/ResultCodes.h"

namespace {

constexpr char kVersionKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version";
constexpr int32_t kJpegNormal = 0x200;

// A failed conversion and an empty text both come back as an empty string, which callers take as
// "no value". The unique_ptr frees the allocated buffer with delete[].
std::u16string Gbk(const std::string& text)
{
    std::unique_ptr<char16_t[]> wide(CP936ToWideAlloc(text.c_str()));
    return wide ? std::u16string(wide.get()) : std::u16string();
}

// Hands bytes to the document information as its cover.
void StoreCover(IQOBDocInfo* info, const char16_t* extension, std::vector<uint8_t>& bytes)
{
    // The buffer points into the vector without copying, so bytes has to stay alive and unchanged
    // through SetCover. The name, an extension without its dot, is cut to fit 32 units.
    QOBNamedBuffer cover{};
    CopyBounded(cover.name, 32, extension != nullptr ? extension : u"");
    cover.count = static_cast<uint32_t>(bytes.size());
    cover.data = bytes.data();
    info->SetCover(&cover);
}

// The ZID cover: the picture file of the cover item, whole. JPEG and PNG
// pictures are stored as they are; a BMP picture is stored as JPEG when that
// encoding works, else as BMP, through a temporary file. Other bytes give no
// cover.
bool StoreZidCover(IQOBDocInfo* info, std::vector<uint8_t>& picture, const std::u16string& folder)
{
    static const uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF};
    static const uint8_t kPngStart[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size test comes first so that memcmp never reads past a short picture.
    auto startsWith = [&](const uint8_t* magic, size_t size) {
        return picture.size() >= size && std::memcmp(picture.data(), magic, size) == 0;
    };
    if (startsWith(kJpegStart, sizeof kJpegStart) || startsWith(kPngStart, sizeof kPngStart)) {
        // One of the two signatures has matched here, so the first byte alone tells them apart:
        // 0xFF for JPEG, 0x89 for PNG.
        StoreCover(info, picture[0] == 0xFF ? u"jpg" : u"png", picture);
        return true;
    }
    if (picture.size() < 2 || picture[0] != 'B' || picture[1] != 'M')
        return false;
    char16_t temp[kCorePathUnits];
    // Leaving here needs no cleanup; once a name exists, every path runs on to the DeleteFileSafe
    // below.
    if (MakeTempFileName(kCorePathUnits, temp, folder.c_str(), u"Cover") == 0)
        return false;
    const char16_t* extension = u"jpg";
    bool written = platform::ConvertImageBytes(picture.data(), picture.size(), 0, temp, 2, kJpegNormal);
    if (!written) {
        extension = u"bmp";
        // The second try writes to the same temporary path, so one read and one delete serve both
        // encodings.
        written = platform::ConvertImageBytes(picture.data(), picture.size(), 0, temp, 0, 0);
    }
    std::vector<uint8_t> bytes;
    // An empty output file counts as a failure even when the conversion reported success.
    bool stored = written && ReadWholeFile(temp, bytes) && !bytes.empty();
    if (stored)
        StoreCover(info, extension, bytes);
    DeleteFileSafe(temp);
    return stored;
}

}  // namespace

// Numbers are not padded: tm_year 124, tm_mon 2 and tm_mday 5 give "2024-3-5". A time that
// gmtime_r cannot express gives an empty string.
std::u16string FormatCreationDate(std::time_t when)
{
    std::tm utc{};
    if (gmtime_r(&when, &utc) == nullptr)
        return {};
    CWideString text;
    text.Format(u"%d-%d-%d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text.GetText();
}

// Matching is case-sensitive. A missing or empty code counts as Standard, and an unknown code is
// returned as its own text.
std::u16string EditionName(const std::string* code)
{
    if (code == nullptr || code->empty() || *code == "STD")
        return u"Standard Edition";
    if (*code == "PRO")
        return u"Professional Edition";
    if (*code == "ENT")
        return u"Enterprise Edition";
    return FromUtf8(*code);
}

void ApplyZidBookInfo(IQOBDocInfo* info, const ZidBookInfo& book, int32_t versionIndex)
{
    if (info == nullptr)
        return;
    std::u16string author = Gbk(book.author);
    std::u16string title = Gbk(book.title);
    if (!author.empty())
        info->SetAuthor(author.c_str());
    // Unlike the author, the title is set even when it is empty.
    info->SetTitle(title.c_str());
    if (versionIndex <= 0)
        return;
    auto add = [info](const char16_t* key, const std::u16string& value) {
        if (!value.empty())
            info->AddCustomInfo(key, value.c_str());
    };
    add(u"作者", author);
    add(u"书名", title);
    add(u"出版社", Gbk(book.publisher));
    add(u"书号", Gbk(book.bookNumber));
    // A page count of zero means unknown and adds no field.
    if (book.pageCount != 0) {
        CWideString count;
        FormatInt(book.pageCount, count);
        add(u"页数", count.GetText());
    }
    add(u"出版社网址", Gbk(book.webAddress));
    add(u"开本", Gbk(book.trimSize));
}

int32_t CZulDocBuilder::WriteBookInfo(const ConvertContext* context, int32_t versionIndex)
{
    if (context == nullptr || m_document == nullptr)
        return QUIR_E_BOOK_INFO;
    IQOBDocInfo* info = m_document->GetDocInfo();
    if (info == nullptr)
        return QUIR_E_BOOK_INFO;

    uint32_t ms = 0;
    uint32_t ls = 0;
    // Each word packs two numbers of 16 bits: ms 0x00050002 prints as "5.2", and ls supplies the
    // last two parts.
    GetProgramVersion(ms, ls);
    CWideString creator;
    CWideString version;
    // With options, the creator name carries the program version and the version field holds the
    // edition; without them, the name is fixed and the version field holds the number.
    if (context->Options != nullptr) {
        creator.Format(u"Vemra Dravo %d.%d.%d.%d", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
        auto code = platform::RegistryReadString(kVersionKey, "Version");
        version = EditionName(code ? &*code : nullptr).c_str();
    } else {
        creator = u"QUIRConvertKit";
        version.Format(u"%d.%d.%d.%d", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    }
    std::u16string date = FormatCreationDate(std::time(nullptr));
    info->SetDocType(QOB_DOC_NORMAL);
    info->SetCreatorName(creator.GetText());
    info->SetCreatorVersion(version.GetText());
    info->SetCreationDate(date.c_str());
    // Assumed missing until one of the two cover sources below succeeds.
    coverMissing = true;

    const char16_t* cover = context->CoverImagePath;
    if (HasExtension(context->SourcePath, u"zid")) {
        OlderContainerLibrary library;
        if (library.Load()) {
            std::vector<uint8_t> picture;
            // The container's picture is read only when the context names no cover, so a named
            // cover that fails to load leaves coverMissing true.
            if ((cover == nullptr || cover[0] == 0) && library.GetCover(context->SourcePath, picture) &&
                StoreZidCover(info, picture, m_workingFolder))
                coverMissing = false;
            ZidBookInfo book;
            if (library.GetBookInfo(context->SourcePath, book))
                ApplyZidBookInfo(info, book, versionIndex);
        }
    }
    if (cover != nullptr && cover[0] != 0) {
        std::u16string extension = ExtensionWithDot(cover);
        std::vector<uint8_t> bytes;
        if (!extension.empty() && ReadWholeFile(cover, bytes) && !bytes.empty()) {
            // The extension starts with its dot, which + 1 skips; the empty test above makes that
            // step valid.
            StoreCover(info, extension.c_str() + 1, bytes);
            coverMissing = false;
        }
    }
    // Version 1.0 books hold no custom information: the kernel refuses to save it.
    if (versionIndex > 0)
        info->AddCustomInfo(u"开发商ID", u"KorrindVemra");
    return QUIR_OK;
}
