// The sub-grammars shared by several parts: colours, control borders,
// backgrounds and text styles, actions with the schema's one Action
// grammar, annotations and custom objects, the Layer grammar with page
// blocks and page objects, and the path operations.
#include "schema/GrammarShared.h"

#include <mutex>
#include <string>

#include "storage/SaxHandler.h"

#include "model/QuirDocModel.h"

namespace quir_grammar {

namespace {

// A path operation whose value is the element's text or an attribute: the
// segment is appended to the path when the item starts (so the list keeps
// document order); a segment whose text is empty or bad keeps its values.
template <typename S, typename M>
class CSegmentValueAccessor final : public IQuirSchemaAccessor, public IQuirItemView {
public:
    // The member pointer fixes which field of S receives the value, so one template serves points,
    // boxes and flags alike.
    explicit CSegmentValueAccessor(M S::*member) : m_member(member) {}
    // Walks Operations from front to back and passes on the field's address for each entry that is
    // an S, skipping the other kinds. In a path of Start, Line, Line, the accessor for
    // CQuirLineSegment makes two visits. A null parent gives no visits.
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (!parent)
            return;
        for (auto& operation : static_cast<CQuirPath*>(parent)->Operations)
            if (auto* segment = dynamic_cast<S*>(operation.get()))
                visit(&(segment->*m_member));
    }
    // This getter changes the path: each call appends a new S and returns the address of its
    // field, so it must be called once per item read and never just to look at a value. It returns
    // null when there is no parent or memory runs out, and the path then gains no segment.
    void* Get(void* parent) override
    {
        if (!parent)
            return nullptr;
        // The segment is value-initialised before any text is converted, and those are the values
        // it keeps when conversion fails. The nothrow form turns a failed allocation into the null
        // return below.
        auto* segment = new (std::nothrow) S();
        if (!segment)
            return nullptr;
        // Until emplace_back succeeds the list does not own the segment, so a failure while the
        // list grows has to free it here or it would leak.
        try {
            static_cast<CQuirPath*>(parent)->Operations.emplace_back(segment);
        } catch (const std::bad_alloc&) {
            delete segment;
            return nullptr;
        }
        // The address points into the segment object, which the list holds through a pointer, so
        // it stays valid when later operations make the list grow.
        return &(segment->*m_member);
    }

private:
    M S::*m_member;
};

// Builds an operation that is a single value, such as Line with its point. The accessor creates
// the segment and yields its field, and the converter for the given kind then fills that field.
// The kind must therefore match the type of the member, because the address travels as void*.
template <typename S, typename M>
CQuirSchemaElement* SegmentValue(const CGrammar& g, const char16_t* name, M S::*member, QuirConverterKind kind,
                                 Since since = {})
{
    CQuirSchemaElement* element = g.Element(name, kAny, since);
    element->SetAccessor(new CSegmentValueAccessor<S, M>(member));
    element->SetConverter(Convert(kind));
    return element;
}

// Builds an operation that has several attributes, such as Arc. The segment goes into the same
// Operations list that SegmentValue uses, so both sorts of operation share one order. The caller
// adds the attributes of S afterwards.
template <typename S>
CQuirSchemaElement* SegmentElement(const CGrammar& g, const char16_t* name, Since since = {})
{
    return Appended<CQuirPath, S, CQuirPathSegment>(g.Element(name, kAny, since), &CQuirPath::Operations);
}

// Returns a Dest that is not yet bound to a field. Goto and GotoR each call this for an element of
// their own and bind it to their own Dest member with InMember, so one element must not be shared
// between them. Only Type is required; the position and zoom attributes may all be absent.
CQuirSchemaElement* DestElement(const CGrammar& g)
{
    using D = CQuirDest;
    CQuirSchemaElement* dest = g.Element(u"Dest", kOne);
    dest->AddAttribute(g.Attr<D>(u"Type", kRequired, &D::Type, Word(QUIR_VOCAB_DESTINATION_TYPE)))
        ->AddAttribute(g.Attr<D>(u"AnchorName", kOptional, &D::AnchorName, Convert(QUIR_CONVERT_TEXT), {k10, kNotA}))
        ->AddAttribute(g.Attr<D>(u"PageID", kOptional, &D::PageID, Convert(QUIR_CONVERT_INTEGER), {k12}))
        ->AddAttribute(g.Attr<D>(u"PageNum", kOptional, &D::PageNum, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.Attr<D>(u"Left", kOptional, &D::Left, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<D>(u"Right", kOptional, &D::Right, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<D>(u"Top", kOptional, &D::Top, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<D>(u"Bottom", kOptional, &D::Bottom, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<D>(u"Zoom", kOptional, &D::Zoom, Convert(QUIR_CONVERT_REAL)));
    return dest;
}

// Common binding for each kind of action operation: the A object is appended to
// CQuirAction::Operations as a CQuirActionItem, so operations of different kinds sit in one list.
// The caller adds the attributes and children that belong to A, and must still add the element to
// Action.
template <typename A>
CQuirSchemaElement* Operation(const CGrammar& g, const char16_t* name, Since since = {})
{
    CQuirSchemaElement* element = g.Element(name, kAny, since);
    Appended<CQuirAction, A, CQuirActionItem>(element, &CQuirAction::Operations);
    AttachTo<A, CQuirAction>(element);
    return element;
}

// The submission type: "Http" 1, "Mail" 2, "WebService" 3 (ASCII case
// folded) or its number; 0 for any other text.
class CSubmitTypeConverter final : public IQuirSchemaConverter {
public:
    // Returns 5, leaving the storage untouched, for a null argument or a value that is neither
    // integer nor text. Any text at all returns 0, so an unknown word is not an error but is
    // stored as type 0.
    int32_t Convert(void* storage, const SaxValue* value) override
    {
        if (!storage || !value)
            return 5;
        // Storage arrives untyped, so the accessor paired with this converter must point at an
        // int32_t, as the one on the Submit Type attribute does.
        int32_t& type = *static_cast<int32_t*>(storage);
        // An integer value is stored as it is, with no check that it is one of the known types 1
        // to 3.
        if (value->kind == SAX_VALUE_INT) {
            type = value->integer;
            return 0;
        }
        if (value->kind != SAX_VALUE_TEXT)
            return 5;
        // Null text is treated as empty text and so ends as type 0.
        std::u16string word(value->text ? value->text : u"");
        // Only A to Z are folded, independent of locale: "MAIL" becomes "mail" and matches 2,
        // while other letters are left alone.
        for (char16_t& c : word)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        type = word == u"http" ? 1 : word == u"mail" ? 2 : word == u"webservice" ? 3 : 0;
        // Reached with 0 only when no word matched. The limit of nine digits keeps the largest
        // value at 999999999, which fits an int32_t, so std::stoi cannot throw for range, and the
        // digit test means it always has something to parse. "12" gives 12, while "1234567890" and
        // "-1" stay 0.
        if (type == 0 && !word.empty() && word.size() < 10 &&
            word.find_first_not_of(u"0123456789") == std::u16string::npos)
            type = std::stoi(std::string(word.begin(), word.end()));
        return 0;
    }
    // Writes the number and not the word, so type 2 comes out as "2", which Convert accepts
    // through its digit branch. The form pointer refers to a string literal and needs no freeing.
    // Null storage returns false and leaves both outputs alone.
    bool Format(const void* storage, CWideString& text, const char*& form) const override
    {
        if (!storage)
            return false;
        // The text holds only ASCII digits and perhaps a minus sign, so widening it character by
        // character loses nothing.
        std::string digits = std::to_string(*static_cast<const int32_t*>(storage));
        text.AssignText(std::u16string(digits.begin(), digits.end()).c_str());
        form = "word";
        return true;
    }
};

// Run through SharedRoot for the schema's action slot. It receives only the schema because that is
// the signature GetOrBuildRoot takes, and therefore makes its own CGrammar. Each operation is
// built and bound on its own first, and all of them are added to Action together at the end.
CQuirSchemaElement* BuildAction(CQuirSchema& schema)
{
    CGrammar g(schema);
    CQuirSchemaElement* action = g.Element(u"Action", kOneOrMore);
    Appended<CQuirActions, CQuirAction>(action, &CQuirActions::Action);
    AttachTo<CQuirAction, CQuirActions>(action);
    Checked<CQuirAction>(action);
    action->AddAttribute(
        g.Attr<CQuirAction>(u"Event", kRequired, &CQuirAction::Event, Word(QUIR_VOCAB_ACTION_EVENT)));

    // An action holds at most one Region, which in turn needs at least one Area. Each Area is read
    // into a CQuirPath, so it can reuse the path operations.
    CQuirSchemaElement* region = Assigned<CQuirAction, CQuirRegion>(g.Element(u"Region", kZeroOrOne),
                                                                    &CQuirAction::Region);
    CQuirSchemaElement* area = Appended<CQuirRegion, CQuirPath>(g.Element(u"Area", kOneOrMore), &CQuirRegion::Area);
    Checked<CQuirPath>(area);
    // Passing true selects the region form, in which the start point is an attribute and the
    // operations are fewer.
    AddPathOperations(g, area, true);
    region->AddChildElement(area);

    using G = CQuirGotoAction;
    CQuirSchemaElement* go = Operation<G>(g, u"Goto");
    go->AddChildElement(InMember<G>(DestElement(g), &G::Dest));

    using R = CQuirGotoRAction;
    // The target file is plain text here, whereas the File of Launch is a data reference, so the
    // two File elements cannot share a definition.
    CQuirSchemaElement* remote = Operation<R>(g, u"GotoR", {k10, kNotA});
    remote->AddAttribute(g.Attr<R>(u"NewWindow", kOptional, &R::NewWindow, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddChildElement(g.Value<R>(u"File", kOne, &R::File, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(InMember<R>(DestElement(g), &R::Dest));

    using L = CQuirLaunchAction;
    CQuirSchemaElement* launch = Operation<L>(g, u"Launch", {k10, kNotA});
    // Wired by hand because the value lands in a CQuirNamedNode through CDataReferenceConverter.
    // The type given to the accessor and the type given to the converter must stay the same.
    CQuirSchemaElement* file = g.Element(u"File", kOne);
    file->SetAccessor(MemberAccessor<L, CQuirNamedNode>(&L::File));
    file->SetConverter(new CDataReferenceConverter<CQuirNamedNode>());
    launch->AddAttribute(g.Attr<L>(u"OSType", kOptional, &L::OSType, Word(QUIR_VOCAB_OPERATING_SYSTEM)))
        ->AddChildElement(file)
        ->AddChildElement(g.Value<L>(u"Parameters", kZeroOrOne, &L::Parameters, Convert(QUIR_CONVERT_TEXT)));

    using U = CQuirURIAction;
    // The address is an attribute that has the same name as its element. In Submit the URI is a
    // child element instead.
    CQuirSchemaElement* uri = Operation<U>(g, u"URI", {k10, kNotA});
    uri->AddAttribute(g.Attr<U>(u"URI", kRequired, &U::URI, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<U>(u"Base", kOptional, &U::Base, Convert(QUIR_CONVERT_TEXT)));

    using S = CQuirSoundAction;
    // The outer Sound is the operation and the inner Sound is its required integer value. They are
    // separate elements with the same name, told apart by nesting; Movie below follows the same
    // pattern.
    CQuirSchemaElement* sound = Operation<S>(g, u"Sound", {k10, kNotA});
    sound->AddAttribute(g.Attr<S>(u"Volume", kOptional, &S::Volume, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<S>(u"Synchronous", kOptional, &S::Synchronous, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<S>(u"Repeat", kOptional, &S::Repeat, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddChildElement(g.Value<S>(u"Sound", kOne, &S::Sound, Convert(QUIR_CONVERT_INTEGER)));

    using M = CQuirMovieAction;
    CQuirSchemaElement* movie = Operation<M>(g, u"Movie", {k10, kNotA});
    movie->AddChildElement(g.Value<M>(u"Movie", kOne, &M::Movie, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(g.Value<M>(u"Operator", kZeroOrOne, &M::Operator, Word(QUIR_VOCAB_MOVIE_OPERATION)));

    using X = CQuirRunScriptAction;
    CQuirSchemaElement* script = Operation<X>(g, u"RunScript", {k12, kFull});
    script->AddAttribute(g.Attr<X>(u"Refresh", kOptional, &X::Refresh, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddChildElement(g.Value<X>(u"Script", kOne, &X::Script, Convert(QUIR_CONVERT_INTEGER)));

    // Submit and Reset as the builder writes them (QUIR_Full), so that a
    // written book reads back with its form operations.
    using T = CQuirSubmitAction;
    CQuirSchemaElement* submit = Operation<T>(g, u"Submit", {k10, kFull});
    // The attribute is assembled by hand so that it can carry CSubmitTypeConverter. That converter
    // writes an int32_t, which is why the accessor is instantiated for int32_t.
    CQuirSchemaAttribute* type = g.Attribute(u"Type", kRequired);
    type->SetAccessor(MemberAccessor<T, int32_t>(&T::Type));
    type->SetConverter(new CSubmitTypeConverter());
    submit->AddAttribute(type)
        ->AddChildElement(g.Value<T>(u"URI", kOne, &T::URI, Text()))
        ->AddChildElement(g.CopyValue<T>(u"Fields", kAny, &T::Fields, Text()));
    using E = CQuirResetAction;
    // Reset has no required item: Fields may occur any number of times, including none, and each
    // occurrence is one text entry.
    CQuirSchemaElement* reset = Operation<E>(g, u"Reset", {k10, kFull});
    reset->AddChildElement(g.CopyValue<E>(u"Fields", kAny, &E::Fields, Text()));

    // An operation that is built above but left out of this chain would not be part of the Action
    // grammar, so a new kind needs an entry here as well.
    action->AddChildElement(region)
        ->AddChildElement(go)
        ->AddChildElement(remote)
        ->AddChildElement(launch)
        ->AddChildElement(uri)
        ->AddChildElement(sound)
        ->AddChildElement(movie)
        ->AddChildElement(script)
        ->AddChildElement(submit)
        ->AddChildElement(reset);
    return action;
}

// Returns an unbound CustomTag; the caller binds it to its own list. Layers and page blocks ask
// for the required ID, while Content passes false and gets a tag without that attribute.
CQuirSchemaElement* CustomTags(const CGrammar& g, Since since, bool withId)
{
    CQuirSchemaElement* tag = g.Element(u"CustomTag", kAny, since);
    if (withId)
        tag->AddAttribute(g.Attr<CQuirCustomTag>(u"ID", kRequired, &CQuirCustomTag::ID, Convert(QUIR_CONVERT_INTEGER)));
    return tag;
}

// Binds the tag to the CustomTag list of P, so P must have a member of that name. It returns the
// same element for chaining.
template <typename P>
CQuirSchemaElement* BlockTags(const CGrammar& g, CQuirSchemaElement* tag)
{
    return Copied<P, CQuirCustomTag>(tag, &P::CustomTag);
}

// Clips is left unbound for PageObjectElement to append to a page object. Each Clips needs at
// least one Area, and an Area must name a PageObject by its integer ID, while its matrix and
// DrawParam may be absent.
CQuirSchemaElement* ClipsElement(const CGrammar& g)
{
    using C = CQuirClipArea;
    CQuirSchemaElement* clips = g.Element(u"Clips", kAny);
    CQuirSchemaElement* area = Copied<CQuirClips, C>(g.Element(u"Area", kOneOrMore), &CQuirClips::Area);
    area->AddAttribute(g.Attr<C>(u"CTM", kOptional, &C::CTM, Convert(QUIR_CONVERT_MATRIX), {k11}))
        ->AddAttribute(g.Attr<C>(u"DrawParam", kOptional, &C::DrawParam, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<C>(u"PageObject", kRequired, &C::PageObject, Convert(QUIR_CONVERT_INTEGER)));
    clips->AddChildElement(area);
    return clips;
}

// Appends a page block's child to its list and notes its place in the
// block's document order.
template <typename C>
class CPageBlockChildSetter final : public IQuirSchemaSetter, public IQuirItemView {
public:
    // The setter wraps an ordinary append to the given list. The kind is the mark written to
    // ChildOrder: 0 for a page object and 1 for a nested block.
    CPageBlockChildSetter(QuirList<C> CQuirPageBlock::*member, uint8_t kind)
        : m_append(&quir_binding::AppendObject<CQuirPageBlock, C, C, CQuirPageBlock>, quir_binding::CMemberBytes(member)),
          m_kind(kind)
    {
    }
    // Visits the members of the one wrapped list only. ChildOrder plays no part here, so the
    // interleaving of the two lists has to be taken from it separately.
    void Visit(void* parent, const std::function<void(void*)>& visit) const override { m_append.Visit(parent, visit); }
    // Appends first and records the mark only on success, so a failed child leaves no stray entry.
    // Children read as object, block, object give ChildOrder 0, 1, 0 with two entries in
    // PageObject and one in PageBlock; walking the marks and taking the next item of the matching
    // list restores the order.
    int32_t Set(void* parent, const QuirSetterRecord* record) override
    {
        int32_t result = m_append.Set(parent, record);
        if (result != 0)
            return result;
        auto* block = static_cast<CQuirPageBlock*>(parent);
        // The child is already in its list at this point, so a failure to note the mark must not
        // be reported as a failed set. ChildOrder can therefore be shorter than the two lists
        // together, and code that reads it must allow for that.
        try {
            block->ChildOrder.push_back(m_kind);
        } catch (const std::bad_alloc&) {
            // Without the order the children read objects first.
        }
        return 0;
    }

private:
    quir_binding::CStoreSetter m_append;
    uint8_t m_kind;
};

// Page blocks: the outer one (kind from the parent) and the nested one that
// lists itself as its own child.
CQuirSchemaElement* PageBlockElement(const CGrammar& g, int32_t kind, bool nested)
{
    using B = CQuirPageBlock;
    // The nested flag alters only the conditions on Flag and Layout; everything else is the same
    // for both forms. The block comes back unbound, and BuildLayer binds the outer one to the
    // layer and the nested one to a block.
    CQuirSchemaElement* block = g.Element(u"PageBlock", kind);
    // The two kinds of children keep their document order.
    CQuirSchemaElement* object =
        AttachTo<CQuirPageObject, B>(Appended<B, CQuirPageObject>(PageObjectElement(g, u"PageObject", kAny), &B::PageObject));
    // Set after the element has been bound, because this setter does the append to PageObject
    // itself and adds the mark 0.
    object->SetSetter(new CPageBlockChildSetter<CQuirPageObject>(&B::PageObject, 0));
    block->AddAttribute(g.Attr<B>(u"ID", kRequired, &B::ID, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<B>(u"Boundary", kOptional, &B::Boundary, Convert(QUIR_CONVERT_BOX)))
        ->AddAttribute(g.Attr<B>(u"Flag", kOptional, &B::Flag, Word(QUIR_VOCAB_REFLOW_FLAG), {k10, nested ? kNotA : kAll}))
        ->AddAttribute(g.Attr<B>(u"Layout", kOptional, &B::Layout, Word(QUIR_VOCAB_LAYOUT), {k10, nested ? kNotA : kAll}))
        ->AddAttribute(g.ObjectAttr<B>(u"AnchorName", kOptional, &B::AnchorName, Convert(QUIR_CONVERT_TEXT), {k11, kNotA}))
        ->AddChildElement(BlockTags<B>(g, CustomTags(g, {k10, kFull}, true)))
        ->AddChildElement(object);
    return block;
}

// Builds the Layer root that the Content elements share. Blocks directly under a layer go into the
// layer's own PageBlock list with a plain append, since they have no ordering against objects to
// keep.
CQuirSchemaElement* BuildLayer(CQuirSchema& schema)
{
    CGrammar g(schema);
    using Y = CQuirLayer;
    CQuirSchemaElement* layer = g.Element(u"Layer", kAny);
    Appended<CQuirContent, Y>(layer, &CQuirContent::Layer);
    AttachTo<Y, CQuirContent>(layer);
    CQuirSchemaElement* outer = PageBlockElement(g, kAny, false);
    Appended<Y, CQuirPageBlock>(outer, &Y::PageBlock);
    AttachTo<CQuirPageBlock, Y>(outer);
    // A second block element is needed because the parent type differs: this one is appended to a
    // CQuirPageBlock, the outer one to a CQuirLayer.
    CQuirSchemaElement* nested = PageBlockElement(g, kAny, true);
    Appended<CQuirPageBlock, CQuirPageBlock>(nested, &CQuirPageBlock::PageBlock);
    // Mark 1 matches the 0 used for objects in PageBlockElement; the two numbers must stay
    // distinct for ChildOrder to tell the lists apart.
    nested->SetSetter(new CPageBlockChildSetter<CQuirPageBlock>(&CQuirPageBlock::PageBlock, 1));
    AttachTo<CQuirPageBlock, CQuirPageBlock>(nested);
    // Makes the grammar cyclic, so one element describes blocks nested to any depth. Code that
    // walks the element tree must not simply recurse through the children, or it will not end.
    nested->AddChildElement(nested);
    outer->AddChildElement(nested);
    layer->AddAttribute(g.Attr<Y>(u"Type", kOptional, &Y::Type, Word(QUIR_VOCAB_LAYER_TYPE)))
        ->AddAttribute(g.Attr<Y>(u"DrawParam", kOptional, &Y::DrawParam, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<Y>(u"Layout", kOptional, &Y::Layout, Word(QUIR_VOCAB_LAYOUT), {k10, kNotA}))
        ->AddChildElement(BlockTags<Y>(g, CustomTags(g, {k10, kFull}, true)))
        ->AddChildElement(outer);
    return layer;
}

// Turns a null root into std::bad_alloc, so callers can add the result as a child without checking
// it.
CQuirSchemaElement* SharedRoot(const CGrammar& g, QuirRootSlot slot, CQuirSchemaElement* (*build)(CQuirSchema&))
{
    CQuirSchemaElement* root = g.Schema().GetOrBuildRoot(slot, build);
    if (!root)
        throw std::bad_alloc();
    return root;
}

}  // namespace

// The returned element is shared by each Actions element of the schema, so it must not be rebound
// or given extra children by one user; that would change the grammar for the others.
CQuirSchemaElement* SharedAction(const CGrammar& g)
{
    return SharedRoot(g, QUIR_ROOT_ACTION, BuildAction);
}

CQuirSchemaElement* SharedLayer(const CGrammar& g)
{
    return SharedRoot(g, QUIR_ROOT_LAYER, BuildLayer);
}

// The Actions element is new on each call and unbound, so each owner can bind it to its own
// member, while the Action below it is the shared root.
CQuirSchemaElement* ActionsElement(const CGrammar& g, int32_t kind, Since since)
{
    CQuirSchemaElement* actions = g.Element(u"Actions", kind, since);
    actions->AddChildElement(g.Value<CQuirActions>(u"HighlightMode", kZeroOrOne, &CQuirActions::HighlightMode,
                                                   Word(QUIR_VOCAB_HIGHLIGHT_MODE)))
        ->AddChildElement(SharedAction(g));
    return actions;
}

// Adds the operations straight to the given element, whose object must be a CQuirPath because the
// accessors cast their parent to that type. Both forms get Line, the two Bezier curves and Arc.
void AddPathOperations(const CGrammar& g, CQuirSchemaElement* path, bool region)
{
    using Q = CQuirQuadraticBezierSegment;
    using C = CQuirCubicBezierSegment;
    using A = CQuirArcSegment;
    using E = CQuirEllipseSegment;
    if (region) {
        CQuirSchemaAttribute* start = g.Attribute(u"Start", kRequired);
        // The attribute uses the same appending accessor as the element form, so the start point
        // becomes a CQuirStartSegment in Operations and not a separate field. An Area with a Start
        // and two Line children yields three operations.
        start->SetAccessor(new CSegmentValueAccessor<CQuirStartSegment, CGeoPoint>(&CQuirStartSegment::Point));
        start->SetConverter(Convert(QUIR_CONVERT_POINT));
        path->AddAttribute(start);
    } else {
        // In a full path Start and Current are ordinary elements that may recur, so one path can
        // hold several subpaths.
        path->AddChildElement(SegmentValue(g, u"Start", &CQuirStartSegment::Point, QUIR_CONVERT_POINT))
            ->AddChildElement(SegmentValue(g, u"Current", &CQuirCurrentSegment::Point, QUIR_CONVERT_POINT));
    }
    path->AddChildElement(SegmentValue(g, u"Line", &CQuirLineSegment::Point, QUIR_CONVERT_POINT));
    CQuirSchemaElement* quadratic = SegmentElement<Q>(g, u"QuadraticBezier");
    quadratic->AddAttribute(g.Attr<Q>(u"Point1", kRequired, &Q::Point1, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.Attr<Q>(u"Point2", kRequired, &Q::Point2, Convert(QUIR_CONVERT_POINT)));
    // Only the end point is required. The two control points may be absent, unlike those of the
    // quadratic curve above.
    CQuirSchemaElement* cubic = SegmentElement<C>(g, u"CubicBezier");
    cubic->AddAttribute(g.ObjectAttr<C>(u"Point1", kOptional, &C::Point1, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.ObjectAttr<C>(u"Point2", kOptional, &C::Point2, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.Attr<C>(u"Point3", kRequired, &C::Point3, Convert(QUIR_CONVERT_POINT)));
    // The region form restricts Arc with kNotA, while a path takes it with kAll.
    CQuirSchemaElement* arc = SegmentElement<A>(g, u"Arc", {k10, region ? kNotA : kAll});
    arc->AddAttribute(g.Attr<A>(u"EndPoint", kRequired, &A::EndPoint, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.Attr<A>(u"EllipseSize", kRequired, &A::EllipseSize, Convert(QUIR_CONVERT_NUMBER_ARRAY)))
        ->AddAttribute(g.Attr<A>(u"RotationAngle", kRequired, &A::RotationAngle, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<A>(u"LargeArc", kRequired, &A::LargeArc, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<A>(u"SweepDirection", kRequired, &A::SweepDirection, Convert(QUIR_CONVERT_BOOLEAN)));
    path->AddChildElement(quadratic)->AddChildElement(cubic)->AddChildElement(arc);
    // Regions stop here: Ellipse, Close and Rect are not part of their grammar.
    if (region)
        return;
    CQuirSchemaElement* ellipse = SegmentElement<E>(g, u"Ellipse", {k12});
    ellipse->AddAttribute(g.Attr<E>(u"Center", kRequired, &E::Center, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.Attr<E>(u"Radius", kRequired, &E::Radius, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<E>(u"Eccentricity", kOptional, &E::Eccentricity, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<E>(u"Angle", kOptional, &E::Angle, Convert(QUIR_CONVERT_REAL)));
    path->AddChildElement(SegmentValue(g, u"Close", &CQuirCloseSegment::Close, QUIR_CONVERT_BOOLEAN))
        ->AddChildElement(SegmentValue(g, u"Rect", &CQuirRectSegment::Rect, QUIR_CONVERT_BOX, {k12}))
        ->AddChildElement(ellipse);
}

// Value and Index are both optional at this level, so an element with neither still fits the
// grammar. The caller binds the element to its CQuirColorRef.
CQuirSchemaElement* ColorElement(const CGrammar& g, const char16_t* name, int32_t kind, Since since)
{
    using R = CQuirColorRef;
    CQuirSchemaElement* color = g.Element(name, kind, since);
    color->AddAttribute(g.ObjectAttr<R>(u"Value", kOptional, &R::Value, Convert(QUIR_CONVERT_COLOR)))
        ->AddAttribute(g.Attr<R>(u"Index", kOptional, &R::Index, Convert(QUIR_CONVERT_INTEGER)));
    return color;
}

CQuirSchemaElement* BorderElement(const CGrammar& g, const char16_t* name, int32_t kind)
{
    using B = CQuirBorder;
    using S = CQuirBorderSide;
    CQuirSchemaElement* border = g.Element(name, kind);
    border->AddAttribute(g.Attr<B>(u"Appearance", kOptional, &B::Appearance, Word(QUIR_VOCAB_BORDER_APPEARANCE)))
        ->AddAttribute(g.Attr<B>(u"LineWidth", kOptional, &B::LineWidth, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<B>(u"Color", kOptional, &B::Color, Convert(QUIR_CONVERT_COLOR)))
        ->AddAttribute(g.Attr<B>(u"Type", kOptional, &B::Type, Word(QUIR_VOCAB_BORDER_LINE)));
    // The four sides have one member type, which lets a single loop build them. Each pass binds a
    // separate optional element to its own side.
    for (auto side : {&B::Top, &B::Bottom, &B::Left, &B::Right}) {
        // Right is the fallback of this chain, so a side added to the list above without its own
        // test would be named Right too.
        const char16_t* sideName = side == &B::Top ? u"Top" : side == &B::Bottom ? u"Bottom" : side == &B::Left ? u"Left" : u"Right";
        CQuirSchemaElement* element = Assigned<B, S>(g.Element(sideName, kZeroOrOne), side);
        element->AddAttribute(g.Attr<S>(u"LineWidth", kOptional, &S::LineWidth, Convert(QUIR_CONVERT_REAL)))
            ->AddAttribute(g.Attr<S>(u"Color", kOptional, &S::Color, Convert(QUIR_CONVERT_COLOR)))
            ->AddAttribute(g.Attr<S>(u"Type", kOptional, &S::Type, Word(QUIR_VOCAB_BORDER_LINE)));
        border->AddChildElement(element);
    }
    return border;
}

// All three children are optional. Color is a nested element held in the background, whereas
// Shading and Image are integers given as element text.
CQuirSchemaElement* BackgroundElement(const CGrammar& g, const char16_t* name, int32_t kind)
{
    using K = CQuirBackground;
    CQuirSchemaElement* background = g.Element(name, kind);
    background->AddChildElement(InMember<K>(ColorElement(g, u"Color", kZeroOrOne), &K::Color))
        ->AddChildElement(g.Value<K>(u"Shading", kZeroOrOne, &K::Shading, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(g.Value<K>(u"Image", kZeroOrOne, &K::Image, Convert(QUIR_CONVERT_INTEGER)));
    return background;
}

CQuirSchemaElement* TextStyleElement(const CGrammar& g, int32_t kind)
{
    using T = CQuirTextStyle;
    CQuirSchemaElement* style = g.Element(u"TextStyle", kind);
    // Font and Size are the only required attributes. Size uses the single-precision converter, so
    // its member must have the matching type.
    style->AddAttribute(g.Attr<T>(u"HAlign", kOptional, &T::HAlign, Word(QUIR_VOCAB_HORIZONTAL_ALIGNMENT)))
        ->AddAttribute(g.Attr<T>(u"VAlign", kOptional, &T::VAlign, Word(QUIR_VOCAB_VERTICAL_ALIGNMENT)))
        ->AddAttribute(g.Attr<T>(u"Font", kRequired, &T::Font, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<T>(u"Size", kRequired, &T::Size, Convert(QUIR_CONVERT_SINGLE_REAL)))
        ->AddAttribute(g.Attr<T>(u"Color", kOptional, &T::Color, Convert(QUIR_CONVERT_COLOR)));
    return style;
}

CQuirSchemaElement* AnnotElement(const CGrammar& g)
{
    using A = CQuirAnnot;
    using G = CQuirGalleries;
    CQuirSchemaElement* annot = g.Element(u"Annot", kZeroOrOne);
    // Has the finished annotation checked as a whole, in addition to the rules for its single
    // items.
    Checked<A>(annot);
    CQuirSchemaElement* galleries = Assigned<A, G>(g.Element(u"Galleries", kZeroOrOne), &A::Galleries);
    CQuirSchemaElement* attachment = g.Element(u"Attachment", kZeroOrOne, {k10, kNotA});
    // The converter is instantiated for CQuirGalleries itself, so it works on the galleries object
    // and not on one member, in contrast to the File of Launch, whose accessor picks a member.
    attachment->SetAccessor(new CSelfAccessor());
    attachment->SetConverter(new CDataReferenceConverter<G>());
    galleries->AddChildElement(attachment)
        ->AddChildElement(g.Value<G>(u"Signature", kZeroOrOne, &G::Signature, Convert(QUIR_CONVERT_INTEGER)));
    // LastModDate is kept as text, so nothing here parses it or checks its format.
    annot->AddAttribute(g.Attr<A>(u"Type", kRequired, &A::Type, Word(QUIR_VOCAB_ANNOTATION_TYPE)))
        ->AddAttribute(g.Attr<A>(u"Creator", kRequired, &A::Creator, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<A>(u"Flag", kRequired, &A::Flag, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<A>(u"LastModDate", kRequired, &A::LastModDate, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(g.Value<A>(u"Remark", kZeroOrOne, &A::Remark, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(g.Value<A>(u"Associate", kZeroOrOne, &A::Associate, Convert(QUIR_CONVERT_TEXT), {k10, kNotA}))
        ->AddChildElement(g.Value<A>(u"CustomInfomation", kZeroOrOne, &A::CustomInfomation,
                                     Convert(QUIR_CONVERT_TEXT), {k10, kNotA}))
        ->AddChildElement(galleries);
    return annot;
}

CQuirSchemaElement* CustomObjectElement(const CGrammar& g)
{
    using O = CQuirCustomObject;
    using N = CQuirNameValue;
    CQuirSchemaElement* custom = g.Element(u"CustomObject", kAny, {k11, kNotA});
    CQuirSchemaElement* property = Appended<O, N>(g.Element(u"Property", kOneOrMore), &O::Property);
    // The pair type has generic fields: the Type attribute goes to First and the Data attribute to
    // Second. Swapping them would compile but exchange the two values.
    property->AddAttribute(g.Attr<N>(u"Type", kRequired, &N::First, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<N>(u"Data", kRequired, &N::Second, Convert(QUIR_CONVERT_TEXT)));
    custom->AddAttribute(g.Attr<O>(u"AppName", kRequired, &O::AppName, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<O>(u"AppVersion", kRequired, &O::AppVersion, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(property);
    return custom;
}

CQuirSchemaElement* ContentElement(const CGrammar& g, int32_t kind)
{
    // Content comes back unbound. Its Layer child is the shared root, so several Content elements
    // can refer to one Layer definition.
    CQuirSchemaElement* content = g.Element(u"Content", kind);
    content->AddChildElement(Copied<CQuirContent, CQuirCustomTag>(CustomTags(g, {}, false), &CQuirContent::CustomTag))
        ->AddChildElement(SharedLayer(g));
    return content;
}

// The element name is a parameter because the same object type appears as PageObject in a block
// and as TextObj in a control's caption. Binding to the parent's list is left to the caller.
CQuirSchemaElement* PageObjectElement(const CGrammar& g, const char16_t* name, int32_t kind)
{
    using O = CQuirPageObject;
    CQuirSchemaElement* object = g.Element(name, kind);
    Checked<O>(object);
    // Boundary has no field in CQuirPageObject and goes through Dropped. Whether it is required is
    // settled while the grammar is built: it is for versions below k11 and optional from k11 on,
    // the version from which ID is declared.
    object->AddAttribute(g.Attr<O>(u"ID", kRequired, &O::ID, Convert(QUIR_CONVERT_INTEGER), {k11}))
        ->AddAttribute(g.Attr<O>(u"BaseRef", kRequired, &O::BaseRef, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<O>(u"CTM", kOptional, &O::CTM, Convert(QUIR_CONVERT_MATRIX)))
        ->AddAttribute(g.Dropped(u"Boundary", g.Version() < k11 ? kRequired : kOptional))
        ->AddAttribute(g.Attr<O>(u"DrawParam", kOptional, &O::DrawParam, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.ObjectAttr<O>(u"AnchorName", kOptional, &O::AnchorName, Convert(QUIR_CONVERT_TEXT), {k10, kNotA}))
        ->AddChildElement(AttachTo<CQuirClips, O>(Appended<O, CQuirClips>(ClipsElement(g), &O::Clips)));
    return object;
}

}  // namespace quir_grammar
