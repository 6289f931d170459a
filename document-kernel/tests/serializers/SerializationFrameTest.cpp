/*
 * Exercises writing one part to a stream, the numbering of its IDs and the choice of which parts
 * get written. A small node and its adapter take the place of a real unit: the adapter reaches the
 * node through m_owner, so the ID lives in the node, and a field there makes the adapter fail on
 * request. The tests write through WriteQuirPartXml into a memory stream and search the resulting
 * bytes.
 */
#include "serializers/SerializationFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/EosMemoryStream.h"
#include "base/XmlWriter.h"
#include "WrittenXml.h"
#include "parts/FileContext.h"

namespace {

class CTestUnit;

class CTestUnitAdapter final : public CQuirUnitAdapter {
public:
    explicit CTestUnitAdapter(CQuirNode* owner) : CQuirUnitAdapter(owner) {}
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

protected:
    int32_t& ObjectId() override;
};

class CTestUnit final : public CQuirNode {
public:
    int32_t GetKind() const override { return 6; }
    CQuirWriterAdapter* GetWriterAdapter() override { return AdapterOf<CTestUnitAdapter>(); }
    int32_t id = 0;
    int32_t failAt = 0;  // 1: the writer fails inside the element
};

// Defined after both classes because the cast needs the complete CTestUnit. The result is a
// reference, so Renumber can replace the ID in the node itself.
int32_t& CTestUnitAdapter::ObjectId()
{
    return static_cast<CTestUnit*>(m_owner)->id;
}

int32_t CTestUnitAdapter::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (!writer)
        return 5;
    if (static_cast<CTestUnit*>(m_owner)->failAt == 1)
        return 1023;
    // The ID goes first, since an attribute fits in the start tag only while that is still open.
    // Version 256 then leaves the element empty, and 257 adds the child.
    int32_t code = WriteIdAttribute(writer);
    if (code == 0 && version > 256) {
        code = writer->StartElement(u"Later");
        if (code == 0)
            code = writer->EndElement(u"Later");
    }
    return code;
}

std::string Written(CQuirNode& node, int32_t version, int32_t* code)
{
    CEosDynamicMemoryStream stream;
    *code = WriteQuirPartXml(&stream, u"Unit", node.GetWriterAdapter(), 16, version);
    return StreamBytes(stream);
}

TEST(SerializationFrame, TemporaryIdsAreWrittenAfterMaxUnitId)
{
    CQuirFileContext context;
    context.SetMaxUnitID(10);
    CTestUnit unit;
    unit.SetFileContext(&context);
    // A negative ID is temporary and is written as the maximum minus the ID: 10 + 3 = 13.
    unit.id = -3;
    int32_t code = -1;
    std::string xml = Written(unit, 256, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(xml.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\""), std::string::npos);
    EXPECT_NE(xml.find("<Unit ID=\"13\"/>"), std::string::npos) << xml;
    xml = Written(unit, 257, &code);
    EXPECT_NE(xml.find("<Unit ID=\"13\"><Later/></Unit>"), std::string::npos) << xml;
}

TEST(SerializationFrame, FailureCodesComeUpUnchanged)
{
    CTestUnit unit;
    unit.failAt = 1;
    int32_t code = -1;
    Written(unit, 258, &code);
    EXPECT_EQ(code, 1023);
    EXPECT_EQ(WriteQuirPartXml(nullptr, u"Unit", unit.GetWriterAdapter(), 16, 258), 5);
    // failAt is still 1 here, so getting 5 and not 1023 shows that the writer is checked first.
    EXPECT_EQ(unit.GetWriterAdapter()->WriteElement(nullptr, 16, 258), 5);
}

TEST(SerializationFrame, RenumberRecordsOldAndNew)
{
    CTestUnit a, b;
    a.id = 7;
    b.id = 9;
    QuirIdMap ids;
    // The counter goes up before it is used: 100 counts as taken and the first new ID is 101.
    ids.next = 100;
    static_cast<CQuirUnitAdapter*>(a.GetWriterAdapter())->Renumber(ids);
    static_cast<CQuirUnitAdapter*>(b.GetWriterAdapter())->Renumber(ids);
    EXPECT_EQ(a.id, 101);
    EXPECT_EQ(b.id, 102);
    EXPECT_EQ(ids.renumbered.at(7), 101);
    EXPECT_EQ(ids.renumbered.at(9), 102);
}

TEST(SerializationFrame, WhichPartsAreWritten)
{
    CQuirFileContext context;
    CTestUnit owner;
    owner.SetFileContext(&context);
    CQuirPartAdapter part(&owner);
    // An unloaded part is skipped even when the last argument is true. Once it is loaded that
    // argument decides, until the context's rewrite-all flag overrides a false.
    EXPECT_FALSE(QuirPartNeedsWriting(part, &context, true));
    part.SetLoaded();
    EXPECT_FALSE(QuirPartNeedsWriting(part, &context, false));
    EXPECT_TRUE(QuirPartNeedsWriting(part, &context, true));
    context.SetRewriteAll(true);
    EXPECT_TRUE(QuirPartNeedsWriting(part, &context, false));
    int32_t filters[2];
    QuirPartFilters(1, false, filters);
    EXPECT_EQ(filters[0], 2);
    EXPECT_EQ(filters[1], 255);
    QuirPartFilters(8, true, filters);
    EXPECT_EQ(filters[0], 1);
    EXPECT_EQ(filters[1], 128);
}

}  // namespace
