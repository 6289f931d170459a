#pragma once
// The vocabulary of the grammar builders: descriptors made present or
// absent by the schema's version and subset, bound to the model through
// the binding templates. Each call makes fresh descriptors.
#include "schema/Converters.h"
#include "schema/ModelBindings.h"
#include "schema/SchemaItems.h"
#include "schema/Vocabularies.h"

namespace quir_grammar {

using namespace quir_binding;

inline constexpr int32_t kRequired = QUIR_OCCURS_ONE;
inline constexpr int32_t kOptional = QUIR_OCCURS_OPTIONAL;
inline constexpr int32_t kOne = QUIR_OCCURS_ONE;
inline constexpr int32_t kZeroOrOne = QUIR_OCCURS_OPTIONAL;
inline constexpr int32_t kAny = QUIR_OCCURS_ANY;
inline constexpr int32_t kOneOrMore = QUIR_OCCURS_ONE_OR_MORE;
inline constexpr int32_t kAll = kQuirMaskAll;
inline constexpr int32_t kNotA = kQuirMaskNotA;
inline constexpr int32_t kFull = kQuirMaskFull;
inline constexpr int32_t k10 = kQuirVersion10;
inline constexpr int32_t k11 = kQuirVersion11;
inline constexpr int32_t k12 = kQuirVersion12;
inline constexpr int32_t kNever = kQuirNeverDeprecated;

// Where an item exists.
struct Since {
    int32_t version = k10;
    int32_t mask = kAll;
    int32_t deprecated = kNever;
};

inline IQuirSchemaConverter* Convert(QuirConverterKind kind) { return MakeConverter(kind); }
inline IQuirSchemaConverter* Text() { return MakeConverter(QUIR_CONVERT_TEXT); }
inline IQuirSchemaConverter* Integer() { return MakeConverter(QUIR_CONVERT_INTEGER); }
inline IQuirSchemaConverter* Word(QuirVocabulary vocabulary) { return MakeWordConverter(vocabulary); }
inline IQuirSchemaConverter* Code(QuirCodeTable table) { return MakeCodeConverter(table); }

class CGrammar {
public:
    explicit CGrammar(CQuirSchema& schema) : m_schema(schema) {}
    CQuirSchema& Schema() const { return m_schema; }
    int32_t Version() const { return m_schema.GetVersion(); }
    bool IsSubsetA() const { return m_schema.GetSubset() == QUIR_SUBSET_A; }

    CQuirSchemaElement* Element(const char16_t* name, int32_t kind, Since since = {}) const
    {
        return MakeElement({name, kind, since.mask, since.version, since.deprecated}, m_schema);
    }
    CQuirSchemaAttribute* Attribute(const char16_t* name, int32_t kind, Since since = {}) const
    {
        return MakeAttribute({name, kind, since.mask, since.version, since.deprecated}, m_schema);
    }

    // An attribute stored into a member of P.
    template <typename P, typename M, typename B>
    CQuirSchemaAttribute* Attr(const char16_t* name, int32_t kind, M B::*member, IQuirSchemaConverter* converter,
                               Since since = {}) const
    {
        CQuirSchemaAttribute* attribute = Attribute(name, kind, since);
        M P::*own = member;
        BindMember(*attribute, &LocateMember<P, M, P>, CMemberBytes(own));
        attribute->SetConverter(converter);
        return attribute;
    }

    // An attribute whose value is a new object assigned to a member of P.
    template <typename P, typename C, typename B>
    CQuirSchemaAttribute* ObjectAttr(const char16_t* name, int32_t kind, std::unique_ptr<C> B::*member,
                                     IQuirSchemaConverter* converter, Since since = {}) const
    {
        CQuirSchemaAttribute* attribute = Attribute(name, kind, since);
        std::unique_ptr<C> P::*own = member;
        BindMade(*attribute, &MakeOrDestroy<C, C>, false, &AssignObject<P, C, C, C>, CMemberBytes(own));
        attribute->SetConverter(converter);
        return attribute;
    }

    // An attribute accepted and dropped.
    CQuirSchemaAttribute* Dropped(const char16_t* name, int32_t kind, Since since = {}) const
    {
        return Attribute(name, kind, since);
    }

    // An element whose text is stored into a member of P.
    template <typename P, typename M, typename B>
    CQuirSchemaElement* Value(const char16_t* name, int32_t kind, M B::*member, IQuirSchemaConverter* converter,
                              Since since = {}) const
    {
        CQuirSchemaElement* element = Element(name, kind, since);
        M P::*own = member;
        BindMember(*element, &LocateMember<P, M, P>, CMemberBytes(own));
        element->SetConverter(converter);
        return element;
    }

    // An element whose text is a new object assigned to a member of P.
    template <typename P, typename C, typename B>
    CQuirSchemaElement* ObjectValue(const char16_t* name, int32_t kind, std::unique_ptr<C> B::*member,
                                    IQuirSchemaConverter* converter, Since since = {}) const
    {
        CQuirSchemaElement* element = Element(name, kind, since);
        std::unique_ptr<C> P::*own = member;
        BindMade(*element, &MakeOrDestroy<C, C>, false, &AssignObject<P, C, C, C>, CMemberBytes(own));
        element->SetConverter(converter);
        return element;
    }

    // An element whose text is copied into a list member of P.
    template <typename P, typename C, typename B>
    CQuirSchemaElement* CopyValue(const char16_t* name, int32_t kind, std::vector<C> B::*member,
                                  IQuirSchemaConverter* converter, Since since = {}) const
    {
        CQuirSchemaElement* element = Element(name, kind, since);
        element->SetAccessor(FactoryAccessor<C, true>());
        element->SetConverter(converter);
        element->SetSetter(new CAppendCopySetter<P, C>(member));
        return element;
    }

    // An element whose text makes a new object appended to a list of P.
    template <typename P, typename C, typename B>
    CQuirSchemaElement* ListValue(const char16_t* name, int32_t kind, std::vector<std::unique_ptr<C>> B::*member,
                                  IQuirSchemaConverter* converter, Since since = {}) const
    {
        CQuirSchemaElement* element = Element(name, kind, since);
        std::vector<std::unique_ptr<C>> P::*own = member;
        BindMade(*element, &MakeOrDestroy<C, C>, false, &AppendObject<P, C, C, P>, CMemberBytes(own));
        element->SetConverter(converter);
        return element;
    }

    // An element accepted and dropped with its content.
    CQuirSchemaElement* Ignored(const char16_t* name, int32_t kind, Since since = {}) const
    {
        return Element(name, kind, since);
    }

private:
    CQuirSchema& m_schema;
};

// Binds an element read into a member of its parent P (a record held inline).
template <typename P, typename M, typename B>
CQuirSchemaElement* InMember(CQuirSchemaElement* element, M B::*member)
{
    M P::*own = member;
    BindMember(*element, &LocateMember<P, M, P>, CMemberBytes(own));
    return element;
}

// Binds an element that makes a C assigned to the parent's owning pointer.
template <typename P, typename C, typename H, typename B>
CQuirSchemaElement* Assigned(CQuirSchemaElement* element, std::unique_ptr<H> B::*member)
{
    std::unique_ptr<H> P::*own = member;
    BindMade(*element, &MakeOrDestroy<C, C>, false, &AssignObject<P, C, H, C>, CMemberBytes(own));
    return element;
}

// Binds an element that makes a C appended to the parent's list.
template <typename P, typename C, typename H, typename B>
CQuirSchemaElement* Appended(CQuirSchemaElement* element, std::vector<std::unique_ptr<H>> B::*member)
{
    std::vector<std::unique_ptr<H>> P::*own = member;
    BindMade(*element, &MakeOrDestroy<C, C>, false, &AppendObject<P, C, H, P>, CMemberBytes(own));
    return element;
}

// Binds an element that makes a record C copied into the parent's list.
template <typename P, typename C, typename B>
CQuirSchemaElement* Copied(CQuirSchemaElement* element, std::vector<C> B::*member)
{
    element->SetAccessor(FactoryAccessor<C, true>());
    element->SetSetter(new CAppendCopySetter<P, C>(member));
    return element;
}

// The attach hook: a node made for the element is linked to its parent.
template <typename C, typename P>
CQuirSchemaElement* AttachTo(CQuirSchemaElement* element)
{
    return element->SetStartHook(AttachHook<C, P>(false));
}

// The resource start hook: 5 without a parent, else attach.
template <typename C, typename P>
CQuirSchemaElement* ResourceStart(CQuirSchemaElement* element)
{
    return element->SetStartHook(AttachHook<C, P>(true));
}

// The class's completion check at the end tag.
template <typename C>
CQuirSchemaElement* Checked(CQuirSchemaElement* element)
{
    return element->SetEndHook(CheckHook<C>());
}

template <typename C, typename P>
CQuirSchemaElement* EndHook(CQuirSchemaElement* element, int32_t (*function)(C&, P*))
{
    return element->SetEndHook(new CFunctionHook<C, P>(function));
}

template <typename C, typename P>
CQuirSchemaElement* StartHook(CQuirSchemaElement* element, int32_t (*function)(C&, P*))
{
    return element->SetStartHook(new CFunctionHook<C, P>(function));
}

// Shared sub-grammars (GrammarShared.cpp).
// The colour element: Value (object) and Index.
CQuirSchemaElement* ColorElement(const CGrammar& g, const char16_t* name, int32_t kind, Since since = {});
// The control border: Appearance, LineWidth, Color, Type and four sides.
CQuirSchemaElement* BorderElement(const CGrammar& g, const char16_t* name, int32_t kind);
// The control background: Color, Shading, Image.
CQuirSchemaElement* BackgroundElement(const CGrammar& g, const char16_t* name, int32_t kind);
// The control text style.
CQuirSchemaElement* TextStyleElement(const CGrammar& g, int32_t kind);
// Actions with the schema's one Action grammar.
CQuirSchemaElement* ActionsElement(const CGrammar& g, int32_t kind, Since since = {});
// The shared Action grammar (slot 9) and Layer grammar (slot 10).
CQuirSchemaElement* SharedAction(const CGrammar& g);
CQuirSchemaElement* SharedLayer(const CGrammar& g);
// The page content (Content of pages, tables, cells and composite units).
CQuirSchemaElement* ContentElement(const CGrammar& g, int32_t kind);
// A page object (PageObject in page blocks, TextObj in captions).
CQuirSchemaElement* PageObjectElement(const CGrammar& g, const char16_t* name, int32_t kind);

}  // namespace quir_grammar
