// The document's forms container: handed out, made for a document without
// one, and dropped.
#include <memory>
#include <new>

#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"
#include "serializers/PartNaming.h"

// The container belongs to m_formsObject while the file context keeps a bare pointer to it, so
// making or removing it changes both, together with m_formsPath. GetForms creates nothing and
// answers null without a container.
IQuirObject* CQuirDocument::GetForms() { return m_formsObject ? m_formsObject->View() : nullptr; }

CQuirForms* CQuirDocument::GetOrCreateFormsObject()
{
    if (m_formsObject)
        return m_formsObject.get();
    CQuirFileContext* context = GetFileContext();
    CQuirPartNameRegistry* namer = context ? context->GetPartNamer() : nullptr;
    if (!namer)
        return nullptr;
    std::unique_ptr<CQuirForms> forms(new (std::nothrow) CQuirForms(context));
    std::unique_ptr<CQuirFormsRoot> root(new (std::nothrow) CQuirFormsRoot);
    CWideString path;
    // The document's members and the context are set only past this check, so a failure here
    // leaves the document without forms.
    if (!forms || !root || NameFormsPart(*namer, path) != 0)
        return nullptr;
    forms->SetPartPath(path);
    forms->Adopt(std::move(root));
    m_formsPath = path;
    m_formsObject = std::move(forms);
    context->SetForms(m_formsObject.get());
    return m_formsObject.get();
}

void CQuirDocument::RemoveFormsObject()
{
    // Cleared before the container is destroyed, so the context isn't left with a dangling
    // pointer.
    if (CQuirFileContext* context = GetFileContext(); context && context->GetForms() == m_formsObject.get())
        context->SetForms(nullptr);
    m_formsPath.Empty();
    m_formsObject.reset();
}
