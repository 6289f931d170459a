/*
 * Builds a schema tree by hand and binds it to two plain structs, so that a reader can fill a
 * TestDocument from markup. The elements and attributes are made against the given CQuirSchema and
 * then joined into one tree under Document. An accessor turns the parent's storage into the
 * storage of the child, and a converter writes the value there. Page works differently: its
 * accessor makes a separate integer, the ID attribute is converted into it, and the setter moves
 * the value into the list of pages.
 */
#pragma once
// A small grammar of the shape of a document part for the reader's tests:
// Document / CommonData / PageArea with required boxes, built with the real
// descriptors and converters and plain member accessors.
#include <cstddef>
#include <vector>

#include "base/GeoRect.h"
#include "base/WideString.h"
#include "schema/Converters.h"
#include "schema/SchemaItems.h"

struct TestPageArea {
    CGeoRect physical;
    CGeoRect application;
};

struct TestDocument {
    TestPageArea area;
    int32_t maxUnitId = 0;
    CWideString title;
    std::vector<int32_t> pages;
};

// The member at an offset of the parent object.
class CTestMember final : public IQuirSchemaAccessor {
public:
    explicit CTestMember(size_t offset) : m_offset(offset) {}
    // The arithmetic is in bytes, hence the cast to char. A null parent gives null instead of a
    // small bogus address made of the offset alone.
    void* Get(void* parent) override { return parent ? static_cast<char*>(parent) + m_offset : nullptr; }

private:
    size_t m_offset;
};

// A child object made per element and appended to the parent's list by the setter.
class CTestPageAccessor final : public IQuirSchemaAccessor {
public:
    // The parent is ignored because the integer stands alone until the setter has seen its ID.
    void* Get(void*) override { return new int32_t(0); }
    void Discard(void* storage) override { delete static_cast<int32_t*>(storage); }
};
class CTestPageSetter final : public IQuirSchemaSetter {
public:
    int32_t Set(void* parent, const QuirSetterRecord* record) override
    {
        auto* page = static_cast<int32_t*>(record->storage);
        // A negative ID is refused before anything is freed or appended, so the storage is still
        // whole for Discard to delete.
        if (*page < 0)
            return 1;
        static_cast<TestDocument*>(parent)->pages.push_back(*page);
        // The list holds a copy of the value, so the integer is freed here, and Discard must not
        // get the same storage after a success.
        delete page;
        return 0;
    }
};

inline CQuirSchemaElement* BuildTestGrammar(CQuirSchema& schema)
{
    const int32_t all = kQuirMaskAll, v10 = kQuirVersion10, never = kQuirNeverDeprecated;
    auto* root = MakeElement({u"Document", QUIR_OCCURS_ONE, all, v10, never}, schema);
    auto* common = MakeElement({u"CommonData", QUIR_OCCURS_ONE, all, v10, never}, schema);
    // CommonData has no struct of its own. Offset 0 hands the TestDocument on, which is why the
    // offsets of MaxUnitID and PageArea below count from TestDocument.
    common->SetAccessor(new CTestMember(0));
    auto* area = MakeElement({u"PageArea", QUIR_OCCURS_ONE, all, v10, never}, schema);
    area->SetAccessor(new CTestMember(offsetof(TestDocument, area)));
    auto* physical = MakeElement({u"PhysicalBox", QUIR_OCCURS_ONE, all, v10, never}, schema);
    // The parent here is the TestPageArea that the PageArea accessor returned, so the offset
    // counts from that struct and not from the document.
    physical->SetAccessor(new CTestMember(offsetof(TestPageArea, physical)));
    physical->SetConverter(MakeConverter(QUIR_CONVERT_BOX));
    auto* application = MakeElement({u"ApplicationBox", QUIR_OCCURS_ONE, all, v10, never}, schema);
    application->SetAccessor(new CTestMember(offsetof(TestPageArea, application)));
    application->SetConverter(MakeConverter(QUIR_CONVERT_BOX));
    area->AddChildElement(physical)->AddChildElement(application);
    auto* maxId = MakeElement({u"MaxUnitID", QUIR_OCCURS_OPTIONAL, all, v10, never}, schema);
    maxId->SetAccessor(new CTestMember(offsetof(TestDocument, maxUnitId)));
    maxId->SetConverter(MakeConverter(QUIR_CONVERT_INTEGER));
    auto* title = MakeAttribute({u"Title", QUIR_OCCURS_OPTIONAL, all, v10, kQuirVersion12}, schema);
    title->SetAccessor(new CTestMember(offsetof(TestDocument, title)));
    title->SetConverter(MakeConverter(QUIR_CONVERT_TEXT));
    auto* page = MakeElement({u"Page", QUIR_OCCURS_ANY, all, v10, never}, schema);
    page->SetAccessor(new CTestPageAccessor());
    page->SetSetter(new CTestPageSetter());
    auto* pageId = MakeAttribute({u"ID", QUIR_OCCURS_ONE, all, v10, never}, schema);
    // The parent is the integer made by CTestPageAccessor, so offset 0 is the whole of it.
    pageId->SetAccessor(new CTestMember(0));
    pageId->SetConverter(MakeConverter(QUIR_CONVERT_INTEGER));
    page->AddAttribute(pageId);
    auto* fullOnly = MakeElement({u"Extra", QUIR_OCCURS_OPTIONAL, kQuirMaskFull, kQuirVersion11, never}, schema);
    common->AddChildElement(maxId)->AddChildElement(area);
    root->AddAttribute(title)->AddChildElement(common)->AddChildElement(page)->AddChildElement(fullOnly);
    return root;
}
