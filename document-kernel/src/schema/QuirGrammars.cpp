/*
 * Ties root slots to an element name, a grammar builder and the class a part reads into. A reader
 * turns a name into a slot, asks for the descriptor of that slot and makes the matching object.
 * Descriptors are built on first request under the schema build lock and then kept, whereas root
 * objects belong to the caller. The name table and the switches that make and destroy objects are
 * all keyed by slot, so they have to be changed together.
 */
#include "schema/QuirGrammars.h"

#include <new>
#include <string_view>

#include "model/QuirDocModel.h"
#include "model/QuirSecurityModel.h"
#include "model/QuirStructure.h"
#include "schema/GrammarBuilder.h"

namespace {

using Builder = CQuirSchemaElement* (*)(CQuirSchema&);

struct RootEntry {
    const char16_t* name;
    Builder build;
};

// Indexed by slot, so the rows must keep the order of the slot values. The last two have no
// builder, as GetQuirRoot serves them by way of the document root.
const RootEntry kRoots[QUIR_ROOT_COUNT] = {
    {u"__main", quir_grammar::BuildMainRoot},
    {u"Security", quir_grammar::BuildSecurityRoot},
    {u"BinarySignature", quir_grammar::BuildSignatureRoot},
    {u"Document", quir_grammar::BuildDocumentRoot},
    {u"Page", quir_grammar::BuildPageRoot},
    {u"Res", quir_grammar::BuildResourceRoot},
    {u"Forms", quir_grammar::BuildFormsRoot},
    {u"StructureRoot", quir_grammar::BuildStructureRoot},
    {u"StyleTable", quir_grammar::BuildStyleTableRoot},
    {u"Action", nullptr},
    {u"Layer", nullptr},
};

CQuirSchemaElement* BuildHeaderRoot()
{
    using namespace quir_grammar;
    using H = CQuirMainHeader;
    auto fixed = [](const char16_t* name, IQuirSchemaAccessor* accessor, IQuirSchemaConverter* converter) {
        CQuirSchemaAttribute* attribute = MakeFixedAttribute(name);
        attribute->SetAccessor(accessor);
        attribute->SetConverter(converter);
        return attribute;
    };
    auto* root = new CQuirSchemaElement(u"__main", QUIR_OCCURS_ONE);
    root->AddAttribute(fixed(u"Version", MemberAccessor<H, int32_t>(&H::Version), Convert(QUIR_CONVERT_VERSION)))
        ->AddAttribute(fixed(u"PhysicalModel", MemberAccessor<H, int32_t>(&H::PhysicalModel),
                             Word(QUIR_VOCAB_PHYSICAL_MODEL)))
        ->AddAttribute(fixed(u"SubsetType", MemberAccessor<H, int32_t>(&H::SubsetType), Word(QUIR_VOCAB_SUBSET)));
    // No schema owns this root; the reference stands for the static in GetHeaderRoot.
    root->Retain();
    return root;
}

}  // namespace

const char16_t* QuirRootName(QuirRootSlot slot)
{
    return slot >= 0 && slot < QUIR_ROOT_COUNT ? kRoots[slot].name : u"";
}

CQuirSchemaElement* GetQuirRoot(CQuirSchema& schema, QuirRootSlot slot)
{
    if (slot < 0 || slot >= QUIR_ROOT_COUNT)
        return nullptr;
    std::lock_guard<std::mutex> lock(SchemaBuildLock());
    // These slots have a null builder: the document root is built first if needed, then their own
    // slot is read as it stands.
    if (slot == QUIR_ROOT_ACTION || slot == QUIR_ROOT_LAYER)
        return schema.GetOrBuildRoot(QUIR_ROOT_DOCUMENT, kRoots[QUIR_ROOT_DOCUMENT].build) ? schema.GetRoot(slot)
                                                                                            : nullptr;
    return schema.GetOrBuildRoot(slot, kRoots[slot].build);
}

CQuirSchemaElement* GetQuirRoot(int32_t version, int32_t subset, QuirRootSlot slot)
{
    CQuirSchema* schema;
    {
        // The lock ends with this block because the other overload takes it again, and a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(SchemaBuildLock());
        schema = GetSchema(version, subset);
    }
    return schema ? GetQuirRoot(*schema, slot) : nullptr;
}

CQuirSchemaElement* GetHeaderRoot()
{
    std::lock_guard<std::mutex> lock(SchemaBuildLock());
    // If the build throws, the static stays uninitialised and the next call tries again.
    static CQuirSchemaElement* root = BuildHeaderRoot();
    return root;
}

namespace {

template <typename T>
void* MakeRoot()
{
    // Gives null when the allocation of the object itself fails; an exception from the constructor
    // passes through.
    return new (std::nothrow) T();
}

}  // namespace

void* NewRootObject(QuirRootSlot slot)
{
    switch (slot) {
    case QUIR_ROOT_MAIN: return MakeRoot<CQuirMainHeader>();
    case QUIR_ROOT_SECURITY: return MakeRoot<CQuirSecurityRoot>();
    case QUIR_ROOT_SIGNATURE: return MakeRoot<CQuirBinarySignature>();
    case QUIR_ROOT_DOCUMENT: return MakeRoot<CQuirDocumentPart>();
    case QUIR_ROOT_PAGE: return MakeRoot<CQuirPagePart>();
    case QUIR_ROOT_RESOURCE: return MakeRoot<CQuirResPart>();
    case QUIR_ROOT_FORMS: return MakeRoot<CQuirFormsRoot>();
    case QUIR_ROOT_STRUCTURE: return MakeRoot<CQuirStructureRoot>();
    case QUIR_ROOT_STYLE_TABLE: return MakeRoot<CQuirStyleTable>();
    default: return nullptr;
    }
}

// Each cast must name the class that NewRootObject made for the slot, since a void pointer carries
// no destructor. Deleting null does nothing.
void DeleteRootObject(QuirRootSlot slot, void* object)
{
    switch (slot) {
    case QUIR_ROOT_MAIN: delete static_cast<CQuirMainHeader*>(object); break;
    case QUIR_ROOT_SECURITY: delete static_cast<CQuirSecurityRoot*>(object); break;
    case QUIR_ROOT_SIGNATURE: delete static_cast<CQuirBinarySignature*>(object); break;
    case QUIR_ROOT_DOCUMENT: delete static_cast<CQuirDocumentPart*>(object); break;
    case QUIR_ROOT_PAGE: delete static_cast<CQuirPagePart*>(object); break;
    case QUIR_ROOT_RESOURCE: delete static_cast<CQuirResPart*>(object); break;
    case QUIR_ROOT_FORMS: delete static_cast<CQuirFormsRoot*>(object); break;
    case QUIR_ROOT_STRUCTURE: delete static_cast<CQuirStructureRoot*>(object); break;
    case QUIR_ROOT_STYLE_TABLE: delete static_cast<CQuirStyleTable*>(object); break;
    default: break;
    }
}

int32_t FindRootSlot(const char16_t* name)
{
    if (!name)
        return -1;
    // Stops before the two shared slots: "Document" gives 3, while "Layer" gives -1 although the
    // table has a row for it.
    for (int32_t slot = 0; slot <= QUIR_ROOT_STYLE_TABLE; ++slot)
        if (std::u16string_view(name) == kRoots[slot].name)
            return slot;
    return -1;
}
