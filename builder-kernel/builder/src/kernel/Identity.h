#pragma once
// The identity record of every resource and graphic object: its kind, its
// ID within the document, its document's key and a reference count.
//
// The reference count counts the resource containers that hold the object
// (IQOBResource::AddObject raises it once per container, removal lowers
// it); the object factory never destroys an object a container still holds.
// The record never destroys its owner.
#include <cstdint>

#include "qob/QOBTypes.h"

class IXmlWriter;
class CWideString;

class CQOBIdentityCore
{
public:
    explicit CQOBIdentityCore(int32_t kind) : m_kind(kind) {}

    int32_t GetKind() const { return m_kind; }
    void AddRef() { ++m_references; }
    // Lowers the count; the core is not destroyed by it.
    void Release() { --m_references; }
    int32_t GetReferenceCount() const { return m_references; }
    void SetID(int32_t id) { m_id = id; }
    int32_t GetID() const { return m_id; }
    void SetDocumentKey(QOBDocumentKey key) { m_documentKey = key; }
    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }

private:
    QOBDocumentKey m_documentKey = nullptr;
    int32_t m_id = 0;
    int32_t m_references = 0;
    int32_t m_kind;
};

class CQOBIdentity
{
public:
    explicit CQOBIdentity(int32_t kind) : m_core(kind) {}

    int32_t GetKind() const { return m_core.GetKind(); }
    int32_t GetID() const { return m_core.GetID(); }
    // The identity has no element of its own: both names stay unchanged.
    void GetElementNames(CWideString& group, CWideString& element) const {}
    // Nothing to write: 1.
    int32_t Write(IXmlWriter* writer, int32_t subset, int32_t version) const { return 1; }
    // Writes the attribute "ID". 5 without writer, 1 for an ID of 0 or less
    // or a writer failure.
    int32_t WriteIdAttribute(IXmlWriter* writer) const;
    void SetDocumentKey(QOBDocumentKey key) { m_core.SetDocumentKey(key); }
    void SetID(int32_t id) { m_core.SetID(id); }
    QOBDocumentKey GetDocumentKey() const { return m_core.GetDocumentKey(); }
    int32_t GetReferenceCount() const { return m_core.GetReferenceCount(); }

    CQOBIdentityCore* GetCore() { return &m_core; }

private:
    CQOBIdentityCore m_core;
};
