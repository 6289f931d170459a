#pragma once
// Document 0 of another book, opened for copying pages into a document and
// closed (document released, file closed) on every path out.
#include <cstdint>

#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "zem/ZemResult.h"

class CQuirSourceBook {
public:
    // The book opens with the target file's resource and work folders.
    explicit CQuirSourceBook(const CQuirFile& target)
        : m_file(target.GetResourceFolder().GetText(), target.GetTempBaseFolder().GetText())
    {
    }
    ~CQuirSourceBook()
    {
        if (m_document)
            m_file.ReleaseDocument(m_document);
        if (m_open)
            m_file.Close();
    }
    CQuirSourceBook(const CQuirSourceBook&) = delete;
    CQuirSourceBook& operator=(const CQuirSourceBook&) = delete;

    // The codes of the file's Open and GetDocument (no password).
    int32_t Open(const char16_t* path)
    {
        int32_t result = m_file.Open(path, 0);
        m_open = result == 0;
        if (result != 0)
            return result;
        IQuirDocument* document = nullptr;
        if ((result = m_file.GetDocument(&document, 0, nullptr)) != 0)
            return result;
        m_document = static_cast<CQuirDocument*>(document);
        if (!m_document || !m_document->GetFileContext())
            return ZEM_E_FAIL;
        // Only read: the page references of the parts its pages load need
        // no second read.
        m_document->GetFileContext()->KeepPageRefs(true);
        return ZEM_OK;
    }
    CQuirDocument& Document() const { return *m_document; }

private:
    CQuirFile m_file;
    CQuirDocument* m_document = nullptr;
    bool m_open = false;
};
