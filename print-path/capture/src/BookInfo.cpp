// The book information of a printed job.
#include "BookInfo.h"

#include <cstdio>

#include "PrintEnv.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/RegularFile.h"
#include "qob/QOBKernel.h"

#ifndef DRAVO_VERSION_MAJOR
#error "the build's version constants are missing"
#endif

namespace printcap {

namespace {

constexpr char kEditionKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version";
// A cover is a picture: anything larger is not one the builder should copy.
constexpr size_t kMaxCoverBytes = size_t(64) << 20;

// Widens char by char, so it suits ASCII only; both callers pass a fixed product name, digits,
// dots or dashes.
std::u16string Ascii(const char* text)
{
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The text after the last '.' of the file name, empty when it has none.
std::u16string CoverExtension(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"/\\");
    const size_t dot = path.rfind(u'.');
    // A dot before the last slash belongs to a folder name: "a.b/cover" has no extension, while
    // "a.b/cover.jpg" gives "jpg".
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// A null or empty text leaves the field unset instead of storing an empty string. The converted
// text is a temporary that ends with the statement, so the pointer handed to the setter is valid
// only during that call.
void SetIfPresent(IQOBDocInfo* info, void (IQOBDocInfo::*setter)(const char16_t*), const char16_t* text)
{
    if (text && text[0] != u'\0')
        (info->*setter)(FieldText(text, kPrintTextUnits).c_str());
}

}  // namespace

std::u16string PrintCreatorText()
{
    char text[96];
    std::snprintf(text, sizeof text, "Vemra Dravo %d.%d.%d.%d", int(DRAVO_VERSION_MAJOR), int(DRAVO_VERSION_MINOR),
                  int(DRAVO_VERSION_PATCH), int(DRAVO_VERSION_TWEAK));
    return Ascii(text);
}

std::u16string PrintEditionText(const std::optional<std::string>& value)
{
    if (!value)
        return {};
    if (*value == "Pro")
        return u"Professional";
    if (*value == "Std")
        return u"Standard";
    // The limit of 260 counts UTF-8 bytes, not characters, and a value that fails the conversion
    // gives an empty text.
    return platform::Utf8ToUtf16(value->substr(0, 260)).value_or(u"");
}

std::u16string PrintCreationDate(std::time_t when)
{
    std::tm day {};
    if (!::gmtime_r(&when, &day))
        return {};
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return Ascii(text);
}

// Without a document or its info object nothing is written, and coverFromFirstPage keeps the
// caller's value.
void WriteBookInfo(IQOBDoc* doc, const JobSettings& settings, const JobRecord& record, bool& coverFromFirstPage)
{
    IQOBDocInfo* info = doc ? doc->GetDocInfo() : nullptr;
    if (!info)
        return;
    info->SetDocType(QOB_DOC_NORMAL);
    info->SetCreatorName(PrintCreatorText().c_str());
    info->SetCreatorVersion(PrintEditionText(platform::RegistryReadString(kEditionKey, "Version")).c_str());
    info->SetCreationDate(PrintCreationDate(std::time(nullptr)).c_str());
    SetIfPresent(info, &IQOBDocInfo::SetTitle, settings.title);
    SetIfPresent(info, &IQOBDocInfo::SetAuthor, settings.author);
    SetIfPresent(info, &IQOBDocInfo::SetSubject, settings.subject);
    SetIfPresent(info, &IQOBDocInfo::SetKeywords, settings.keywords);

    const std::u16string cover = FieldText(record.coverPath, kPrintTextUnits);
    if (cover.empty())
        return;
    coverFromFirstPage = false;
    const std::u16string extension = CoverExtension(cover);
    std::string bytes;
    if (extension.empty() || extension.size() >= 32 ||
        platform::ReadRegularFile(NarrowPath(cover), bytes, kMaxCoverBytes) != platform::RegularFileStatus::Ok ||
        bytes.empty())
        return;
    // The extension is copied without a terminator; the zeroed struct provides it, and the check
    // above lets at most 31 units through.
    QOBNamedBuffer picture {};
    extension.copy(picture.name, extension.size());
    picture.count = uint32_t(bytes.size());
    // The buffer borrows the storage of bytes, which therefore has to stay alive and unchanged
    // until SetCover has returned.
    picture.data = reinterpret_cast<uint8_t*>(bytes.data());
    info->SetCover(&picture);
}

}  // namespace printcap
