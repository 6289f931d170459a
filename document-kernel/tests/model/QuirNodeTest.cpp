/*
 * Exercises the node tree, its casts and the class catalogue. A small element class with a write
 * adapter stands in for the model classes. A setter on the adapter stores the value in the owning
 * node and then reports the change, which climbs the parents to the nearest part and is recorded
 * in the file context they share. The tree must therefore be linked to a context before a change
 * can be listed there. The catalogue tests work on static class entries and need no tree.
 */
#include "model/QuirNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "model/NamedNode.h"
#include "model/QuirCatalogue.h"
#include "zem/QuirIds.h"
#include "parts/FileContext.h"

namespace {

// An element class with one view and one write interface, as the model
// classes are built: the view interface inside the node, the write interface
// inside the adapter, CastTo resolving the class's identifiers first.
class IQuirTestElem : public IQuirObject {
public:
    virtual int32_t GetValue() = 0;
};
class IQuirTestElemWriter : public IQuirObject {
public:
    virtual void* SetValue(int32_t value) = 0;
};

// Identifiers of a real class are borrowed, so they lie in the assigned ranges. Nothing here
// behaves as a layer.
constexpr int32_t kView = QUIR_ID_LAYER;
constexpr int32_t kWrite = QUIR_ID_LAYER_WRITER;

class CTestElem;

// Has two bases, so a pointer to the adapter and one to its write interface can hold different
// addresses. Each conversion to void* has to go through the interface type first.
class CTestElemAdapter final : public CQuirWriterAdapter, public IQuirTestElemWriter {
public:
    explicit CTestElemAdapter(CQuirNode* owner) : CQuirWriterAdapter(owner) {}
    // Defined below CTestElem, because the body needs the complete class to cast the owner.
    void* CastTo(int32_t id) override;
    void* SetValue(int32_t value) override;
};

class CTestElem : public CQuirNode, public IQuirTestElem {
public:
    int32_t GetKind() const override { return 17; }
    // The adapter is made on the first request and kept: HasAdapter is false before it, and later
    // calls return the same pointer.
    CQuirWriterAdapter* GetWriterAdapter() override { return AdapterOf<CTestElemAdapter>(); }
    int32_t GetValue() override { return value; }
    void* CastTo(int32_t id) override
    {
        // Callers cast the void* straight back to the interface, so the interface's own address
        // must be returned; a plain this would point at the wrong subobject.
        if (id == kView)
            return static_cast<IQuirTestElem*>(this);
        // Asking for the write interface is enough to create the adapter.
        if (id == kWrite) {
            auto* adapter = static_cast<CTestElemAdapter*>(GetWriterAdapter());
            return adapter ? static_cast<IQuirTestElemWriter*>(adapter) : nullptr;
        }
        return CastNode(id);
    }
    int32_t value = 0;
};

// Answers the write identifier itself and leaves the rest to the owner. This cannot loop, because
// the owner fetches the adapter without calling the adapter's CastTo.
void* CTestElemAdapter::CastTo(int32_t id)
{
    if (id == kWrite)
        return static_cast<IQuirTestElemWriter*>(this);
    return static_cast<CTestElem*>(m_owner)->CastTo(id);
}

void* CTestElemAdapter::SetValue(int32_t value)
{
    // The value is stored before the report, so whoever is notified already finds the new state.
    static_cast<CTestElem*>(m_owner)->value = value;
    return NotifyModified();
}

// A part: a named node in a file context.
struct Tree {
    // Declared first and so destroyed last: the nodes hold a pointer to it. The nodes themselves
    // go from c up to the document, children before parents.
    CQuirFileContext context;
    CQuirNamedNode document;
    CQuirNamedNode part;
    CTestElem a, b, c;
    Tree()
    {
        // The context is set before anything is attached, and the links are made from the top
        // down, so each parent already has the context when its child is attached.
        document.SetFileContext(&context);
        part.Attach(&document);
        a.Attach(&part);
        b.Attach(&a);
        c.Attach(&b);
    }
};

TEST(QuirNode, AttachCopiesTheContextAndRefusesNull)
{
    Tree tree;
    EXPECT_EQ(tree.c.GetFileContext(), &tree.context);
    // A null parent is reported with 1, yet the node is still detached. It keeps the context it
    // had.
    EXPECT_EQ(tree.c.Attach(nullptr), 1);
    EXPECT_EQ(tree.c.GetParent(), nullptr);
    EXPECT_EQ(tree.c.GetFileContext(), &tree.context);
}

TEST(QuirNode, CastsFromEitherSide)
{
    CTestElem elem;
    EXPECT_EQ(elem.CastTo(0), static_cast<CQuirNode*>(&elem));
    EXPECT_FALSE(elem.HasAdapter());
    auto* writer = static_cast<IQuirTestElemWriter*>(elem.CastTo(kWrite));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(elem.HasAdapter());
    EXPECT_EQ(elem.CastTo(kWrite), writer);
    // Identifier 0 is not the write identifier, so the adapter passes it to the element, which
    // answers with its node base. Both sides thus give the same node.
    EXPECT_EQ(writer->CastTo(0), static_cast<CQuirNode*>(&elem));
    EXPECT_EQ(writer->CastTo(kView), static_cast<IQuirTestElem*>(&elem));
    EXPECT_EQ(elem.CastTo(QUIR_ID_IMAGE), nullptr);
    for (int32_t unassigned : {35, 61, 136})
        EXPECT_EQ(writer->CastTo(unassigned), nullptr);
}

TEST(QuirNode, SetterThreeLevelsBelowAPartMarksItOnce)
{
    Tree tree;
    auto* writer = static_cast<IQuirTestElemWriter*>(tree.c.CastTo(kWrite));
    ASSERT_NE(writer, nullptr);
    // The report passes c, b and a, which are no parts, and stops being a plain climb at the part,
    // which enters the context's list.
    writer->SetValue(5);
    EXPECT_EQ(tree.c.value, 5);
    ASSERT_EQ(tree.context.GetModifiedParts().size(), 1u);
    EXPECT_EQ(tree.context.GetModifiedParts()[0], &tree.part);
    auto* partAdapter = static_cast<CQuirPartAdapter*>(tree.part.GetWriterAdapter());
    EXPECT_TRUE(partAdapter->IsModified());
    // The part above learns that a part below it changed.
    auto* documentAdapter = static_cast<CQuirPartAdapter*>(tree.document.GetWriterAdapter());
    EXPECT_TRUE(documentAdapter->GetState().childModified);
    EXPECT_FALSE(documentAdapter->IsModified());
    // The part is already marked, so a second change adds no second entry.
    writer->SetValue(6);
    EXPECT_EQ(tree.context.GetModifiedParts().size(), 1u);
    // Clearing also takes the part off the context's list, which lets the next change enter it
    // again.
    partAdapter->ClearModified();
    EXPECT_TRUE(tree.context.GetModifiedParts().empty());
    EXPECT_FALSE(partAdapter->IsModified());
    partAdapter->ClearModified();  // not modified: nothing changes
    writer->SetValue(7);
    EXPECT_EQ(tree.context.GetModifiedParts().size(), 1u);
}

TEST(QuirNode, ChangeOfARootEndsAtTheRoot)
{
    CTestElem root;
    auto* adapter = root.GetWriterAdapter();
    ASSERT_NE(adapter, nullptr);
    // Without a parent the climb ends where it began and returns the root itself. No context is
    // needed.
    EXPECT_EQ(adapter->NotifyModified(), &root);
    EXPECT_EQ(root.GetWriterAdapter(), adapter);
    EXPECT_EQ(adapter->WriteElement(nullptr, 1, 256), 5);
}

TEST(QuirNode, DestroyedModifiedPartLeavesTheSet)
{
    CQuirFileContext context;
    CQuirNamedNode document;
    document.SetFileContext(&context);
    {
        // The inner scope destroys the part while the context lives on, which would keep a
        // dangling pointer if the part did not remove itself.
        CQuirNamedNode part;
        part.Attach(&document);
        part.GetWriterAdapter()->NotifyModified();
        EXPECT_TRUE(context.IsPartModified(&part));
    }
    EXPECT_TRUE(context.GetModifiedParts().empty());
}

class Attachment : public IQuirAttachment {
public:
    // The counter is held by reference and must outlive the attachment; the test declares it
    // before the node for that reason.
    explicit Attachment(int& closed) : m_closed(closed) {}
    void Close() override { ++m_closed; }

private:
    int& m_closed;
};

TEST(QuirNamedNode, RemovingClosesThenDestroys)
{
    int closed = 0;
    CQuirNamedNode node;
    auto first = std::make_unique<Attachment>(closed);
    // Taken before the move, since first is null afterwards and Remove identifies the attachment
    // by address.
    IQuirAttachment* raw = first.get();
    ASSERT_TRUE(node.Attach(std::move(first)));
    ASSERT_TRUE(node.Attach(std::make_unique<Attachment>(closed)));
    node.Remove(nullptr);
    node.Remove(raw);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(node.AttachedCount(), 1u);
    EXPECT_EQ(node.GetKind(), 21);
}

TEST(QuirCatalogue, IdentifiersAreUniqueAndInRange)
{
    std::set<int32_t> own;
    for (const QuirClassEntry& entry : QuirCatalogue()) {
        for (int32_t id : entry.ownView) {
            EXPECT_GE(id, kQuirFirstViewId);
            EXPECT_LE(id, kQuirLastViewId);
            // These two entries are exempt from uniqueness only; their ranges are still checked.
            if (entry.name != "Kind33Base" && entry.name != "Kind33Part") {
                EXPECT_TRUE(own.insert(id).second) << entry.name << " " << id;
            }
        }
        for (int32_t id : entry.ownWrite) {
            EXPECT_GE(id, kQuirFirstWriteId);
            EXPECT_LE(id, kQuirLastAuxiliaryId);
            if (entry.name != "Kind33Base" && entry.name != "Kind33Part") {
                EXPECT_TRUE(own.insert(id).second) << entry.name << " " << id;
            }
        }
        for (int32_t id : entry.inherited)
            EXPECT_TRUE(id >= kQuirFirstViewId && id <= kQuirLastWriteId) << entry.name;
    }
    for (int32_t unassigned : {35, 61, 136})
        EXPECT_EQ(own.count(unassigned), 0u);
}

TEST(QuirCatalogue, AnsweredIdentifiersOfTheDocumentedClasses)
{
    const struct {
        const char* name;
        std::vector<int32_t> ids;
    } cases[] = {
        {"GotoAction", {0, 2, 6, 80}},
        {"Image", {0, 21, 43, 44, 98, 118, 119}},
        {"TimeLine", {0, 77, 98, 151}},
        {"Button", {0, 21, 22, 29, 43, 98, 99, 106, 118}},
        {"AxialShd", {0, 21, 43, 69, 98, 118, 143}},
        {"Document", {0, 31, 108, 153}},
    };
    for (const auto& c : cases) {
        const QuirClassEntry* entry = FindQuirClass(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        // Compares whole vectors, so the order counts too: identifiers must come out ascending,
        // starting with 0.
        EXPECT_EQ(QuirAnsweredIds(*entry), c.ids) << c.name;
    }
    EXPECT_EQ(FindQuirClass("Image")->kind, 6);
    EXPECT_EQ(FindQuirClass("Image")->resourceType, QUIR_RES_IMAGE);
    EXPECT_TRUE(FindQuirClass("NamedNode")->partAdapter);
    EXPECT_EQ(FindQuirClass("Nothing"), nullptr);
}

}  // namespace
