/*
 * Turns the job model's linked lists and settings records into one-line text, so that a test can
 * compare a whole structure with a single string. The list overloads walk their chain through Next
 * in stored order and close each entry with a semicolon, so an empty list gives an empty string.
 * The two record overloads print one object, or "(null)" when there is none. The saved-form tests
 * compare this text literally, so a change to a label, a space or the field order breaks their
 * expected strings.
 */
#include "ModelDescription.h"

#include <cstring>
#include <sstream>

namespace jobdeck::test {

namespace {

// Streaming a null char* is undefined behaviour. The marker also keeps a null string apart from an
// empty one, which prints as nothing.
const char* Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

}  // namespace

std::string Describe(const CZidJob* zidJobs)
{
    std::ostringstream out;
    for (const CZidJob* job = zidJobs; job != nullptr; job = job->Next) {
        out << "zid(" << Text(job->ZidFile) << " type=" << job->Type << " cover=" << Text(job->CoverFile) << ")";
        // Items stay inside the entry of their job, as in "zid(/out/m.zid type=0 cover=(null))
        // ps(/in/1.pdf 1..-1);", so an item that lands on the wrong target changes the text.
        for (const CPsFileItem* item = job->PsFiles; item != nullptr; item = item->Next)
            out << " ps(" << Text(item->PsFile) << " " << item->PageNumberStart << ".." << item->PageNumberEnd
                << (item->IsCover ? " cover" : "") << ")";
        out << ";";
    }
    return out.str();
}

std::string Describe(const CPsJob* psJobs)
{
    std::ostringstream out;
    for (const CPsJob* job = psJobs; job != nullptr; job = job->Next)
        out << "ps(" << Text(job->PsFile) << " tpl=" << Text(job->JobParameter) << " rot=" << Text(job->Rotate)
            << " pic=" << Text(job->PictureFile) << " all=" << job->AddAllCover << ");";
    return out.str();
}

std::string Describe(const CPageMerge* pageMerges)
{
    std::ostringstream out;
    for (const CPageMerge* merge = pageMerges; merge != nullptr; merge = merge->Next) {
        out << "merge(" << Text(merge->MergeZidFile) << " p" << merge->MergeZidPage << ")";
        for (const CPageMergePsItem* item = merge->Items; item != nullptr; item = item->Next)
            out << " onto(" << Text(item->MergePsFile) << " p" << item->MergePsPage << ")";
        out << ";";
    }
    return out.str();
}

std::string Describe(const CAttachmentFile* attachments)
{
    std::ostringstream out;
    for (const CAttachmentFile* file = attachments; file != nullptr; file = file->Next)
        out << "attach(" << Text(file->Path) << ");";
    return out.str();
}

std::string Describe(const SecuritySetRecord* security)
{
    if (security == nullptr)
        return "(null)";
    std::ostringstream out;
    // The length is capped at the array size, so a password that fills its field without a
    // terminator is not read past the end.
    out << "user='" << std::string(security->UserPWD, strnlen(security->UserPWD, sizeof security->UserPWD))
        << "' admin='" << std::string(security->AdminPWD, strnlen(security->AdminPWD, sizeof security->AdminPWD))
        << "' edit=" << security->AllowPageEdit << " content=" << security->AllowContentEdit
        << " print=" << security->AllowPrint << " copy=" << security->AllowCopy;
    return out.str();
}

std::string Describe(const CWaterMarkSet* mark)
{
    if (mark == nullptr)
        return "(null)";
    std::ostringstream out;
    // Numbers use the default stream format: 12.5f prints as 12.5 and 3.0f as 3.
    out << "paper=" << mark->OnPaper << " screen=" << mark->OnScreen << " box=" << mark->BoxCx << "x" << mark->BoxCy
        << " offset=" << mark->HOffset << "," << mark->VOffset << " size=" << mark->FontSize
        << " align=" << mark->HAlign << "," << mark->VAlign << " opacity=" << mark->Opacity
        << " range=" << mark->PageRangeFrom << ".." << mark->PageRangeTo << "/" << mark->PageRangeType
        << " rot=" << mark->Rotation << " source=" << mark->SourceType << " type=" << mark->Type
        << " color=" << mark->TxtColor << " font=" << Text(mark->FontName) << " image=" << Text(mark->ImagePath)
        << " text=" << Text(mark->SourceText);
    return out.str();
}

}  // namespace jobdeck::test
