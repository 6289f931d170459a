// The file's saving interface: the main header stored when it changed, the
// package committed, and the revision records of signed documents.
#include <climits>
#include <new>

#include "model/QuirDocModel.h"
#include "package/XdaPackage.h"
#include "parts/DocInfoReader.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "serializers/MainHeaderWriter.h"
#include "zem/ZemResult.h"

// Creates the file's saver on demand and lets it store pending changes. A save writes the main
// header first, if it changed, and then saves the package, so the package save includes the new
// header. The file object holds the modified state: its own flag plus one in each document info
// reader. Adding a revision only edits the header in memory and marks it; a later save stores it.
CQuirFileSave* CQuirFile::GetSaver()
{
    if (!m_saver)
        m_saver.reset(new (std::nothrow) CQuirFileSave(this));
    return m_saver.get();
}

bool CQuirFile::IsHeaderModified() const
{
    if (m_headerModified)
        return true;
    for (const auto& info : m_docInfos)
        if (info && info->IsChanged())
            return true;
    return false;
}

// Setting true raises only the file's own flag. Setting false must also clear the readers' flags,
// or IsHeaderModified would go on answering true.
void CQuirFile::SetHeaderModified(bool modified)
{
    m_headerModified = modified;
    if (!modified)
        for (const auto& info : m_docInfos)
            if (info)
                info->SetChanged(false);
}

CQuirFileSave::CQuirFileSave(CQuirFile* file) : m_file(file) {}
CQuirFileSave::~CQuirFileSave() = default;

void* CQuirFileSave::CastTo(int32_t id)
{
    if (id == 100)
        return static_cast<IQuirFileSave*>(this);
    if (id == 23)
        return static_cast<IQuirFile*>(m_file);
    // Other ids go to the file object, so a caller can reach its interfaces from the saver.
    return m_file ? m_file->CastTo(id) : nullptr;
}

int32_t CQuirFileSave::SaveAsNoProgress(const char16_t* path, int32_t version, int32_t subset)
{
    return SaveAs(path, version, subset, nullptr);
}

int32_t CQuirFileSave::SaveMainHeaderIfChanged()
{
    const CQuirMainHeader* header = m_file ? m_file->GetMainHeader() : nullptr;
    CQuirFileContext* context = m_file ? m_file->GetContext() : nullptr;
    if (!header || !context)
        return 1;
    int32_t result = SaveMainHeader(*header, *context, m_file->IsHeaderModified(), false, 0, 0);
    // The marks are cleared only after success, so a failed store is tried again by the next save.
    if (result == 0)
        m_file->SetHeaderModified(false);
    return result;
}

int32_t CQuirFileSave::SaveFile(int32_t mode, void* packageArgument)
{
    if (!m_file || !m_file->GetPackage() || !m_file->GetMainHeader())
        return 8;
    int32_t result = SaveMainHeaderIfChanged();
    if (result != 0)
        return result;
    // The package's argument is its merge flag.
    return m_file->GetPackage()->Save(static_cast<uint8_t>(mode), packageArgument ? 1 : 0);
}

int32_t CQuirFileSave::Commit() { return SaveFile(1, nullptr); }

int32_t CQuirFileSave::AppendRevision(int32_t documentIndex)
{
    CQuirMainHeader* header = m_file ? m_file->GetMainHeaderForEdit() : nullptr;
    if (!header || !m_file->GetPackage())
        return 8;
    const uint32_t entries = m_file->GetPackage()->GetEntryCount();
    // The next number must fit in int32_t: 5 entries give 6, while INT32_MAX entries would
    // overflow and are refused.
    if (entries >= static_cast<uint32_t>(INT32_MAX))
        return 1;
    int32_t result = AddDocRevision(*header, documentIndex, static_cast<int32_t>(entries) + 1);
    if (result == 0)
        m_file->SetHeaderModified(true);
    return result;
}
