#pragma once
// IQOBScript: a script resource (kind 24): JavaScript code and the IDs of
// the scripts it includes. Written as a "Script" element of the group
// "Scripts" of a resource container; RunScript actions name it by ID.
// Scripts exist only in QUIR_Full books of version 1.2: a container holding
// one fails a save of an earlier version, and other subsets leave it out.
//
// Made and owned by the document's object factory; a save checks the values.
#include <cstdint>

#include "qob/QOBObject.h"
#include "qob/QOBTypes.h"

class CWideString;

// Language types of IQOBScript::SetLanguageType.
enum QOBScriptLanguage : int32_t {
    QOB_SCRIPT_JAVASCRIPT = 0,  // the only language written
};

class IQOBScript : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    virtual void SetLanguageType(int32_t type) = 0;
    // Null empties the code; an empty code is written as an empty element.
    virtual void SetCode(const char16_t* code) = 0;
    // Appends the ID of an included script (0 fails the save).
    virtual void AddInclude(const int32_t& id) = 0;
    // Group "Scripts", element "Script".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
