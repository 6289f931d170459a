#pragma once
// Document 0 of a book file open for editing, released at the end of the
// scope.
#include <string>

#include "parts/FileObject.h"
#include "zem/QuirDocument.h"

struct EditSession {
    explicit EditSession(const std::u16string& book)
    {
        if (file.Open(book.c_str(), 0) == 0 && file.GetDocument(&document, 0, nullptr) == 0 && document)
            edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    }
    ~EditSession()
    {
        if (document)
            file.ReleaseDocument(document);
    }
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    CQuirFile file{u"/nonexistent", nullptr};
    IQuirDocument* document = nullptr;
    IQuirDocumentEdit* edit = nullptr;
};
