// The grammars of a document part (common data, page tree, outlines,
// actions, extensions) and of a page's content part.
#include "model/QuirDocModel.h"
#include "schema/GrammarShared.h"
#include "schema/QuirGrammars.h"

#include <cmath>

namespace quir_grammar {

namespace {

// A default unit must be a positive finite number: anything else is refused
// and the default kept.
class CUnitConverter final : public IQuirSchemaConverter {
public:
    // The parsing of the number itself is left to the standard real converter; this class adds the
    // range check on top.
    CUnitConverter() : m_real(MakeConverter(QUIR_CONVERT_REAL)) {}
    int32_t Convert(void* storage, const SaxValue* value) override
    {
        // Without storage there is nowhere to put the unit, so the call ends with 5 before the
        // text is looked at.
        if (!storage)
            return 5;
        // The number goes into a local first. Writing straight into storage would overwrite the
        // default before the range check had a chance to refuse the value.
        double unit = 0.0;
        int32_t result = m_real->Convert(&unit, value);
        if (result != 0)
            return result;
        // The finite test is needed beside the comparison: NaN <= 0.0 is false, so NaN would pass
        // the second test alone, as would positive infinity. A value of 0 or -1 returns 1 and
        // leaves storage untouched, while 0.5 is stored.
        if (!std::isfinite(unit) || unit <= 0.0)
            return 1;
        *static_cast<double*>(storage) = unit;
        return 0;
    }

    bool Format(const void* storage, CWideString& text, const char*& form) const override
    {
        // Writing applies no range check; the stored value is formatted as an ordinary real.
        return m_real->Format(storage, text, form);
    }

private:
    // Owned here and created with the converter, so both Convert and Format can use it without a
    // null test.
    std::unique_ptr<IQuirSchemaConverter> m_real;
};

// An empty ContentBox or BleedBox takes the ApplicationBox.
int32_t CompleteArea(CQuirPageArea& area, void*)
{
    // Empty means that width and height are both zero, compared exactly. A box with left and right
    // at 5, top 0 and bottom 10 has no width but still counts as given and is kept.
    auto empty = [](const CGeoRect& box) { return box.right == box.left && box.bottom == box.top; };
    // This runs as an end hook, once the child boxes have been read, so ApplicationBox is already
    // filled whatever the order of the children in the file.
    if (empty(area.ContentBox))
        area.ContentBox = area.ApplicationBox;
    if (empty(area.BleedBox))
        area.BleedBox = area.ApplicationBox;
    // The result is 0 in each case. If ApplicationBox is empty too, the copies are empty as well
    // and no problem is raised here.
    return 0;
}

// Builds the box group for two parents, the common data and a page, which both hold a
// CQuirPageArea inline. The parent type P is needed to locate that member inside the parent
// object.
template <typename P>
CQuirSchemaElement* AreaElement(const CGrammar& g, const char16_t* name, int32_t kind, CQuirPageArea P::*member)
{
    using A = CQuirPageArea;
    CQuirSchemaElement* area = InMember<P>(g.Element(name, kind), member);
    // The hook takes its parent as void because CompleteArea works on the area alone, so one
    // function serves both parent types. It belongs to this element's end tag: a page that leaves
    // out its optional Area gets no completion from it.
    EndHook<A, void>(area, CompleteArea);
    // ContentBox is required below version k12 and optional from k12 on. When it is left out,
    // CompleteArea fills it, provided the member is still empty.
    area->AddChildElement(g.Value<A>(u"PhysicalBox", kOne, &A::PhysicalBox, Convert(QUIR_CONVERT_BOX)))
        ->AddChildElement(g.Value<A>(u"ApplicationBox", kOne, &A::ApplicationBox, Convert(QUIR_CONVERT_BOX)))
        ->AddChildElement(g.Value<A>(u"ContentBox", g.Version() >= k12 ? kZeroOrOne : kOne, &A::ContentBox,
                                     Convert(QUIR_CONVERT_BOX)))
        ->AddChildElement(g.Value<A>(u"BleedBox", kZeroOrOne, &A::BleedBox, Convert(QUIR_CONVERT_BOX)));
    return area;
}

// Builds the CommonData grammar. The element makes a CQuirCommonData owned by the document part,
// and the children below bind to members of that object, not of the part.
CQuirSchemaElement* CommonDataElement(const CGrammar& g)
{
    using C = CQuirCommonData;
    using T = CQuirTemplatePage;
    using R = CQuirPreferredReadingMode;
    using M = CQuirReadingMode;
    CQuirSchemaElement* common = Assigned<CQuirDocumentPart, C>(g.Element(u"CommonData", kOne), &CQuirDocumentPart::CommonData);
    CQuirSchemaElement* unit = g.Element(u"DefaultUnit", kZeroOrOne);
    // The accessor leads the converter to the DefaultUnit double itself. CUnitConverter casts its
    // storage to double, so the member must keep that type.
    unit->SetAccessor(MemberAccessor<C, double>(&C::DefaultUnit));
    unit->SetConverter(new CUnitConverter());
    // The braces set just the version, so template pages exist from k11 in the default mask and
    // are not marked deprecated.
    CQuirSchemaElement* page = Appended<C, T>(g.Element(u"TemplatePage", kAny, {k11}), &C::TemplatePage);
    page->AddAttribute(g.Attr<T>(u"ID", kRequired, &T::ID, Integer()))
        ->AddAttribute(g.Attr<T>(u"BaseLoc", kRequired, &T::BaseLoc, Text()))
        ->AddAttribute(g.Attr<T>(u"Name", kOptional, &T::Name, Text()))
        ->AddAttribute(g.Attr<T>(u"ZOrderType", kOptional, &T::ZOrderType, Word(QUIR_VOCAB_TEMPLATE_LAYER)));
    // The second value in the braces is the subset mask, so this item depends on both version k12
    // and the subset.
    CQuirSchemaElement* reading = Assigned<C, R>(g.Element(u"PreferredReadingMode", kZeroOrOne, {k12, kNotA}),
                                                 &C::PreferredReadingMode);
    // The list holds its records by value, so Copied is used here; Appended expects a list of
    // owning pointers, as TemplatePage has.
    CQuirSchemaElement* mode = Copied<R, M>(g.Element(u"ReadingMode", kAny), &R::ReadingMode);
    mode->AddAttribute(g.Attr<M>(u"ScreenSize", kRequired, &M::ScreenSize, Word(QUIR_VOCAB_SCREEN_SIZE)))
        ->AddAttribute(g.Attr<M>(u"Type", kRequired, &M::Type, Word(QUIR_VOCAB_READING_MODE)));
    reading->AddAttribute(g.Attr<R>(u"DefaultType", kRequired, &R::DefaultType, Word(QUIR_VOCAB_READING_MODE)))
        ->AddChildElement(mode);
    common->AddChildElement(unit)
        ->AddChildElement(g.Value<C>(u"MaxUnitID", kOne, &C::MaxUnitID, Integer()))
        ->AddChildElement(AreaElement<C>(g, u"PageArea", kOne, &C::PageArea))
        ->AddChildElement(g.CopyValue<C>(u"PublicRes", kAny, &C::PublicRes, Text()))
        ->AddChildElement(page)
        ->AddChildElement(g.Value<C>(u"DefaultCS", kZeroOrOne, &C::DefaultCS, Integer()))
        ->AddChildElement(reading);
    return common;
}

// Fills in what the outer and the nested PageSet have in common. It is called once per descriptor,
// so each gets its own Page child and attributes. The nested PageSet child is left to the caller.
void AddPageSetItems(const CGrammar& g, CQuirSchemaElement* set)
{
    using S = CQuirPageSet;
    using R = CQuirPageRef;
    // The object made is a CQuirPageRef, but the list holds CQuirPageTreeItem pointers. Pages and
    // nested sets share that list, which keeps their order relative to each other as they are
    // appended.
    CQuirSchemaElement* page = Appended<S, R, CQuirPageTreeItem>(g.Element(u"Page", kAny), &S::Items);
    page->AddAttribute(g.Attr<R>(u"ID", kRequired, &R::ID, Integer()))
        ->AddAttribute(g.Attr<R>(u"BaseLoc", kRequired, &R::BaseLoc, Text()));
    set->AddAttribute(g.Attr<S>(u"Count", kRequired, &S::Count, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.ObjectAttr<S>(u"Template", kOptional, &S::Template, Convert(QUIR_CONVERT_ID_LIST), {k11}))
        ->AddChildElement(page);
}

// Builds the page tree: an optional group of named sections and one required outer PageSet, which
// may hold pages and further sets to any depth.
CQuirSchemaElement* PagesElement(const CGrammar& g)
{
    using P = CQuirPages;
    using S = CQuirPageSections;
    using N = CQuirPageSection;
    CQuirSchemaElement* pages = Assigned<CQuirDocumentPart, P>(g.Element(u"Pages", kOne), &CQuirDocumentPart::Pages);
    CQuirSchemaElement* sections = Assigned<P, S>(g.Element(u"PageSections", kZeroOrOne, {k11, kNotA}), &P::PageSections);
    // PageSections itself may be missing, but once present it needs at least one PageSection.
    CQuirSchemaElement* section = Copied<S, N>(g.Element(u"PageSection", kOneOrMore), &S::PageSection);
    section->AddAttribute(g.Attr<N>(u"Title", kRequired, &N::Title, Text()))
        ->AddAttribute(g.Attr<N>(u"PageSeqBegin", kRequired, &N::PageSeqBegin, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.Attr<N>(u"PageSeqEnd", kRequired, &N::PageSeqEnd, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.Attr<N>(u"PageNumBegin", kOptional, &N::PageNumBegin, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.Attr<N>(u"NumberStyle", kOptional, &N::NumberStyle, Word(QUIR_VOCAB_PAGE_NUMBER_STYLE)))
        ->AddAttribute(g.Attr<N>(u"Prefix", kOptional, &N::Prefix, Text()))
        ->AddAttribute(g.Attr<N>(u"Suffix", kOptional, &N::Suffix, Text()));
    sections->AddChildElement(section);
    // The outer set needs a descriptor of its own, because it is assigned to the PageSet pointer
    // of CQuirPages, while nested sets are appended to the Items of another set.
    CQuirSchemaElement* outer = Assigned<P, CQuirPageSet>(g.Element(u"PageSet", kOne), &P::PageSet);
    AddPageSetItems(g, outer);
    CQuirSchemaElement* nested =
        Appended<CQuirPageSet, CQuirPageSet, CQuirPageTreeItem>(g.Element(u"PageSet", kAny), &CQuirPageSet::Items);
    AddPageSetItems(g, nested);
    // The descriptor is its own child, which is how a finite grammar accepts unlimited depth. With
    // three sets inside each other, the first matches outer and the other two match nested. The
    // graph therefore has a cycle, and code that follows children must not expect to reach a leaf.
    nested->AddChildElement(nested);
    outer->AddChildElement(nested);
    pages->AddChildElement(sections)->AddChildElement(outer);
    return pages;
}

// OutlineElem in Outlines (kind 1..n) and in OutlineElem (itself, 0..n).
CQuirSchemaElement* OutlineElement(const CGrammar& g, int32_t kind)
{
    using O = CQuirOutlineElem;
    CQuirSchemaElement* outline = g.Element(u"OutlineElem", kind);
    // The setter and start hook given here assume that the parent is another OutlineElem. That
    // fits nested entries; OutlinesElement sets both again for the outer ones.
    Appended<O, O>(outline, &O::OutlineElem);
    AttachTo<O, O>(outline);
    Checked<O>(outline);
    // Assigned makes the outline entry own the actions, and AttachTo adds the link from the
    // actions back to their parent. The two are separate steps, and ownership alone does not set
    // the link.
    CQuirSchemaElement* actions = AttachTo<CQuirActions, O>(Assigned<O, CQuirActions>(ActionsElement(g, kZeroOrOne), &O::Actions));
    // Count is accepted so that it is not reported as unexpected, but its value is not stored.
    // TextColor and TextStyle carry k11 as their third value, which marks them deprecated from
    // that version while they are still read.
    outline->AddAttribute(g.Attr<O>(u"Title", kRequired, &O::Title, Text()))
        ->AddAttribute(g.Dropped(u"Count", kOptional))
        ->AddAttribute(g.Attr<O>(u"Expanded", kOptional, &O::Expanded, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddChildElement(Assigned<O, CQuirColorRef>(ColorElement(g, u"TextColor", kZeroOrOne, {k10, kAll, k11}), &O::TextColor))
        ->AddChildElement(g.ObjectValue<O>(u"TextStyle", kZeroOrOne, &O::TextStyle, Text(), {k10, kAll, k11}))
        ->AddChildElement(actions);
    return outline;
}

CQuirSchemaElement* OutlinesElement(const CGrammar& g)
{
    using O = CQuirOutlineElem;
    CQuirSchemaElement* outlines =
        Assigned<CQuirDocumentPart, CQuirOutlines>(g.Element(u"Outlines", kZeroOrOne), &CQuirDocumentPart::Outlines);
    // The outer entries hang from the Outlines node through its own list.
    CQuirSchemaElement* outer = OutlineElement(g, kOneOrMore);
    // Replaces the setter from OutlineElement, which would treat the parent as a CQuirOutlineElem.
    // The parent here is a CQuirOutlines, a different type, so the wrong setter would work on the
    // wrong object.
    outer->SetSetter(AppendSetter<CQuirOutlines, O, O>(&O::OutlineElem));
    // The start hook names the parent type too and has to change together with the setter above.
    outer->SetStartHook(AttachHook<O, CQuirOutlines>(false));
    // A second descriptor is needed because setter and hook belong to the descriptor: sharing one
    // with outer would give both levels the same parent type.
    CQuirSchemaElement* nested = OutlineElement(g, kAny);
    // As with PageSet, the self-reference allows entries at any depth, while outer is used for the
    // top level alone.
    nested->AddChildElement(nested);
    outer->AddChildElement(nested);
    outlines->AddChildElement(outer);
    return outlines;
}

CQuirSchemaElement* ExtensionElement(const CGrammar& g)
{
    using E = CQuirExtension;
    using P = CQuirExtPart;
    CQuirSchemaElement* extension =
        Assigned<CQuirDocumentPart, E>(g.Element(u"Extension", kZeroOrOne, {k10, kNotA}), &CQuirDocumentPart::Extension);
    // Appended hands the part to the extension's list, and AttachTo links it to the extension as
    // its parent.
    CQuirSchemaElement* part = AttachTo<P, E>(Appended<E, P>(g.Element(u"ExtPart", kAny, {k10, kNotA}), &E::ExtPart));
    // PartID, Name and Version must be given, as must the Data child; Author and Company may be
    // left out.
    part->AddAttribute(g.Attr<P>(u"PartID", kRequired, &P::PartID, Text()))
        ->AddAttribute(g.Attr<P>(u"Name", kRequired, &P::Name, Text()))
        ->AddAttribute(g.Attr<P>(u"Version", kRequired, &P::Version, Text()))
        ->AddAttribute(g.Attr<P>(u"Author", kOptional, &P::Author, Text()))
        ->AddAttribute(g.Attr<P>(u"Company", kOptional, &P::Company, Text()))
        ->AddChildElement(g.Value<P>(u"Data", kOne, &P::Data, new CDataReferenceConverter<CQuirNamedNode>()));
    extension->AddChildElement(part);
    return extension;
}

// Builds the part shared by the animation kinds: ownership, parent link and the timing and fill
// attributes. A is the concrete class to make, and callers add what is special to their kind.
template <typename A>
CQuirSchemaElement* AnimationKind(const CGrammar& g, const char16_t* name)
{
    CQuirSchemaElement* animation = g.Element(name, kAny);
    // The different kinds go into one list of CQuirAnimationBase pointers, so their order across
    // kinds is kept. Objects are deleted through that base, which therefore needs a virtual
    // destructor.
    Appended<CQuirAnimation, A, CQuirAnimationBase>(animation, &CQuirAnimation::Animations);
    AttachTo<A, CQuirAnimation>(animation);
    // The member pointers are written through A but may be declared in a base class. Attr converts
    // them to members of A, so the same lines work for each kind.
    animation->AddAttribute(g.Attr<A>(u"From", kOptional, &A::From, Text()))
        ->AddAttribute(g.Attr<A>(u"To", kOptional, &A::To, Text()))
        ->AddAttribute(g.Attr<A>(u"By", kOptional, &A::By, Text()))
        ->AddAttribute(g.Attr<A>(u"Begin", kOptional, &A::Begin, Convert(QUIR_CONVERT_TIME)))
        ->AddAttribute(g.Attr<A>(u"End", kOptional, &A::End, Convert(QUIR_CONVERT_TIME)))
        ->AddAttribute(g.Attr<A>(u"Duration", kOptional, &A::Duration, Convert(QUIR_CONVERT_TIME)))
        ->AddAttribute(g.Attr<A>(u"RepeatCount", kOptional, &A::RepeatCount, Convert(QUIR_CONVERT_REPEAT_COUNT)))
        ->AddAttribute(g.Attr<A>(u"RepeatDuration", kOptional, &A::RepeatDuration, Convert(QUIR_CONVERT_TIME)))
        ->AddAttribute(g.Attr<A>(u"Fill", kOptional, &A::Fill, Word(QUIR_VOCAB_ANIMATION_FILL)))
        ->AddAttribute(g.Attr<A>(u"Additive", kOptional, &A::Additive, Word(QUIR_VOCAB_ANIMATION_ADDITIVE)))
        ->AddAttribute(g.Attr<A>(u"Accumulate", kOptional, &A::Accumulate, Word(QUIR_VOCAB_ANIMATION_ACCUMULATE)));
    return animation;
}

template <typename A>
CQuirSchemaElement* PropertyAnimation(const CGrammar& g, const char16_t* name)
{
    CQuirSchemaElement* animation = AnimationKind<A>(g, name);
    // The simple, set and colour kinds must name the attribute they animate. MotionAnimation is
    // built from AnimationKind directly and so does not have this requirement.
    animation->AddAttribute(g.Attr<A>(u"AttributeName", kRequired, &A::AttributeName, Text()));
    return animation;
}

CQuirSchemaElement* TimeLineElement(const CGrammar& g)
{
    using T = CQuirTimeLine;
    using A = CQuirAnimation;
    using M = CQuirMotionAnimation;
    CQuirSchemaElement* line =
        Assigned<CQuirPagePart, T>(g.Element(u"TimeLine", kZeroOrOne, {k12, kNotA}), &CQuirPagePart::TimeLine);
    line->AddAttribute(g.Attr<T>(u"ID", kOptional, &T::ID, Convert(QUIR_CONVERT_INTEGER)));
    // A TimeLine needs at least one Animation. The kinds inside an Animation are each optional and
    // repeatable, so the grammar also accepts an Animation without any of them.
    CQuirSchemaElement* animation = AttachTo<A, T>(Appended<T, A>(g.Element(u"Animation", kOneOrMore), &T::Animation));
    CQuirSchemaElement* motion = AnimationKind<M>(g, u"MotionAnimation");
    motion->AddAttribute(g.Attr<M>(u"Path", kOptional, &M::Path, Text()))
        ->AddAttribute(g.Attr<M>(u"RotateType", kOptional, &M::RotateType, Word(QUIR_VOCAB_MOTION_ROTATION)))
        ->AddAttribute(g.Attr<M>(u"RotateAngle", kOptional, &M::RotateAngle, Convert(QUIR_CONVERT_REAL)));
    // The builder writes the referenced IDs as a child element; both forms are read.
    animation->AddAttribute(g.ObjectAttr<A>(u"RefIDList", kOptional, &A::RefIDList, Convert(QUIR_CONVERT_ID_LIST)))
        ->AddAttribute(g.Attr<A>(u"Trigger", kRequired, &A::Trigger, Word(QUIR_VOCAB_ANIMATION_TRIGGER)))
        ->AddChildElement(g.ObjectValue<A>(u"RefIDList", kZeroOrOne, &A::RefIDList, Convert(QUIR_CONVERT_ID_LIST)))
        ->AddChildElement(PropertyAnimation<CQuirSimpleAnimation>(g, u"SimpleAnimation"))
        ->AddChildElement(PropertyAnimation<CQuirSetAnimation>(g, u"SetAnimation"))
        ->AddChildElement(motion)
        ->AddChildElement(PropertyAnimation<CQuirColorAnimation>(g, u"ColorAnimation"));
    line->AddChildElement(animation);
    return line;
}

}  // namespace

// Assembles the grammar of a document part for one schema. The root gets no accessor or setter
// here, while its children bind to members of CQuirDocumentPart, so the object read into must be
// of that type.
CQuirSchemaElement* BuildDocumentRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    using D = CQuirDocumentPart;
    CQuirSchemaElement* root = g.Element(u"Document", kOne);
    // Document actions are limited by the subset mask; the page root below asks for its own
    // Actions with the default mask.
    CQuirSchemaElement* actions = Assigned<D, CQuirActions>(ActionsElement(g, kZeroOrOne, {k10, kNotA}), &D::Actions);
    // StructureRoot is required in subset M and optional elsewhere. This sets how often it may
    // occur; whether it exists at all is decided separately by k11 and the mask where it is added.
    const int32_t structureKind = schema.GetSubset() == QUIR_SUBSET_M ? kOne : kZeroOrOne;
    root->AddChildElement(CommonDataElement(g))
        ->AddChildElement(PagesElement(g))
        ->AddChildElement(OutlinesElement(g))
        ->AddChildElement(g.Value<D>(u"Forms", kZeroOrOne, &D::Forms, Text(), {k11, kFull}))
        ->AddChildElement(actions)
        ->AddChildElement(g.Value<D>(u"StructureRoot", structureKind, &D::StructureRoot, Text(), {k11, kNotA}))
        ->AddChildElement(g.Value<D>(u"CustomTags", kZeroOrOne, &D::CustomTags, Text(), {k10, kFull}))
        ->AddChildElement(ExtensionElement(g));
    return root;
}

// Assembles the grammar of a page's content part in the same way, with children bound to members
// of CQuirPagePart. Each child element is optional, so an empty Page matches.
CQuirSchemaElement* BuildPageRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    using P = CQuirPagePart;
    CQuirSchemaElement* root = g.Element(u"Page", kOne);
    // Area is read in place inside the page, PageRes strings are copied into a list, and Content,
    // Actions and TimeLine become objects owned by the page. Template has no version limit here,
    // unlike the attribute of that name on PageSet, which starts at k11.
    root->AddAttribute(g.ObjectAttr<P>(u"Template", kOptional, &P::Template, Convert(QUIR_CONVERT_ID_LIST)))
        ->AddChildElement(AreaElement<P>(g, u"Area", kZeroOrOne, &P::Area))
        ->AddChildElement(g.CopyValue<P>(u"PageRes", kAny, &P::PageRes, Text()))
        ->AddChildElement(Assigned<P, CQuirContent>(ContentElement(g, kZeroOrOne), &P::Content))
        ->AddChildElement(Assigned<P, CQuirActions>(ActionsElement(g, kZeroOrOne), &P::Actions))
        ->AddChildElement(TimeLineElement(g));
    return root;
}

}  // namespace quir_grammar
