// The grammars of the main header, the security and signature parts, the
// style table, the structure part and the forms part.
#include "model/QuirDocModel.h"
#include "model/QuirSecurityModel.h"
#include "model/QuirStructure.h"
#include "schema/GrammarShared.h"
#include "schema/QuirGrammars.h"

#include <string_view>

namespace quir_grammar {

namespace {

// The DocInfo element, required once in a body. The pattern repeats through these builders:
// g.Element makes the element, a wrapper such as Assigned, Appended or Copied ties it to a member
// of the parent class, and AddAttribute and AddChildElement fill it in. Those two return the
// element they are called on, so a chain adds siblings, not ever deeper children. The classes
// named in the template arguments must fit the element under which the result is hung, because
// accessors receive the parent as a bare void pointer.
CQuirSchemaElement* DocInfoElement(const CGrammar& g)
{
    using D = CQuirDocInfo;
    using C = CQuirCreatorInfo;
    using M = CQuirModifierInfo;
    using N = CQuirNameValue;
    CQuirSchemaElement* info = Assigned<CQuirDocBody, D>(g.Element(u"DocInfo", kOne), &CQuirDocBody::DocInfo);
    // AttachTo names the child class first and the parent second, the reverse of Assigned on the
    // line before, so the two argument lists cannot be copied from one to the other.
    AttachTo<D, CQuirDocBody>(info);
    Checked<D>(info);
    // CreatorInfo may be absent, but once it is present it has to carry Creator, CreationDate and
    // Version; CreatorID alone may be left out. It is completed here and takes its place among the
    // children further down, between Keywords and ModDate.
    CQuirSchemaElement* creator = AttachTo<C, D>(Assigned<D, C>(g.Element(u"CreatorInfo", kZeroOrOne), &D::CreatorInfo));
    creator->AddChildElement(g.Value<C>(u"Creator", kOne, &C::Creator, Text()))
        ->AddChildElement(g.Value<C>(u"CreationDate", kOne, &C::CreationDate, Text()))
        ->AddChildElement(g.Value<C>(u"Version", kOne, &C::Version, Text()))
        ->AddChildElement(g.Value<C>(u"CreatorID", kZeroOrOne, &C::CreatorID, Text()));
    // ModifierInfo begins with k12, yet it is built whatever the version of the schema. The
    // version limit travels with the element, and the chain below uses the pointer untested, so it
    // relies on g.Element returning a usable element for older schemas as well.
    CQuirSchemaElement* modifier =
        AttachTo<M, D>(Assigned<D, M>(g.Element(u"ModifierInfo", kZeroOrOne, {k12}), &D::ModifierInfo));
    modifier->AddChildElement(g.Value<M>(u"Modifier", kOne, &M::Modifier, Text()))
        ->AddChildElement(g.Value<M>(u"ModDate", kOne, &M::ModDate, Text()))
        ->AddChildElement(g.Value<M>(u"Version", kOne, &M::Version, Text()))
        ->AddChildElement(g.Value<M>(u"ModifierID", kZeroOrOne, &M::ModifierID, Text()));
    // A repeated name and value pair, copied into D::CustomInfo. The pair class has neutral
    // members: ItemName goes to First and ItemValue to Second, and code that reads the list
    // depends on that assignment. Both attributes are required, so a name without a value does not
    // fit the grammar.
    CQuirSchemaElement* custom = Copied<D, N>(g.Element(u"CustomInfo", kAny, {k11}), &D::CustomInfo);
    custom->AddAttribute(g.Attr<N>(u"ItemName", kRequired, &N::First, Text()))
        ->AddAttribute(g.Attr<N>(u"ItemValue", kRequired, &N::Second, Text()));
    // DocID is the one value required directly under DocInfo; the other children may be missing.
    // ModDate and Version style names recur at several levels: the ModDate added here fills
    // D::ModDate, while the one inside ModifierInfo fills M::ModDate.
    info->AddChildElement(g.Value<D>(u"DocID", kOne, &D::DocID, Text()))
        ->AddChildElement(g.Value<D>(u"Title", kZeroOrOne, &D::Title, Text()))
        ->AddChildElement(g.Value<D>(u"Author", kZeroOrOne, &D::Author, Text()))
        ->AddChildElement(g.Value<D>(u"Subject", kZeroOrOne, &D::Subject, Text()))
        ->AddChildElement(g.Value<D>(u"Keywords", kZeroOrOne, &D::Keywords, Text()))
        ->AddChildElement(creator)
        ->AddChildElement(g.Value<D>(u"ModDate", kZeroOrOne, &D::ModDate, Text()))
        ->AddChildElement(modifier)
        ->AddChildElement(g.Value<D>(u"DocType", kZeroOrOne, &D::DocType, Text()))
        ->AddChildElement(g.Value<D>(u"Cover", kZeroOrOne, &D::Cover, Text()))
        ->AddChildElement(custom)
        ->AddChildElement(g.Value<D>(u"Metadata", kZeroOrOne, &D::Metadata, Text()));
    return info;
}

// The security part's end check; 3020 and 3021 only where the schema has
// the two method elements (not in QUIR_A).
int32_t CheckSecurity(CQuirSecurityRoot& security, void*)
{
    // Zero counts as having no ID, so an ID attribute written as 0 ends in the same code 1 as a
    // member still at zero. A result of 0 lets the part pass.
    return security.ID == 0 ? 1 : 0;
}

// The tests run in a fixed order and the first failure decides the code. With ID 0 the result is 1
// whatever the methods hold; with ID 4 and both methods empty it is 3020; once DigestMethod is
// filled and EncryptMethod is still empty it is 3021. The grammar asks for the two elements to be
// present, while this check also catches elements that are present but empty.
int32_t CheckSecurityMethods(CQuirSecurityRoot& security, void*)
{
    if (security.ID == 0)
        return 1;
    if (security.DigestMethod.IsEmpty())
        return 3020;
    if (security.EncryptMethod.IsEmpty())
        return 3021;
    return 0;
}

// The rights object the builder writes into the local security: accepted
// with its permissions and constraints, not stored.
CQuirSchemaElement* RightsObjectElement(const CGrammar& g)
{
    // Everything below is made with Ignored and Dropped, which take no member of
    // CQuirLocalSecurity. The elements exist so that the markup is recognised, and the model
    // afterwards shows no trace of the permissions.
    CQuirSchemaElement* rights = g.Ignored(u"RightsObject", kZeroOrOne);
    CQuirSchemaElement* permission = g.Ignored(u"Permission", kZeroOrOne);
    // Play, Annotate, Fill and Signature end with 1.1; ExportForAccessibility starts with 1.2.
    const bool v12 = g.Version() >= k12;
    // Filters ten permission names by version. Before k12 nine remain, all but
    // ExportForAccessibility; from k12 on six remain: View, Print, Export, Edit, Assemble and
    // ExportForAccessibility. Names that do not belong to the version are not added at all, so the
    // schema does not know them.
    for (const char16_t* name : {u"View", u"Play", u"Print", u"Export", u"Edit", u"Assemble", u"Annotate", u"Fill",
                                 u"Signature", u"ExportForAccessibility"}) {
        // The view makes the comparisons below compare characters. With the plain char16_t
        // pointers, == would compare addresses, which need not be equal for equal literals.
        const std::u16string_view word(name);
        const bool until11 = word == u"Play" || word == u"Annotate" || word == u"Fill" || word == u"Signature";
        if ((until11 && v12) || (word == u"ExportForAccessibility" && !v12))
            continue;
        // A new Constraint is made on each pass, so that no two permissions share one element. A
        // constraint must name its Segment, while its Type may be missing.
        CQuirSchemaElement* constraint = g.Ignored(u"Constraint", kAny);
        constraint->AddAttribute(g.Dropped(u"Type", kOptional))->AddAttribute(g.Dropped(u"Segment", kRequired));
        permission->AddChildElement(g.Ignored(name, kZeroOrOne)->AddChildElement(constraint));
    }
    rights->AddChildElement(permission);
    return rights;
}

CQuirSchemaElement* PieceElement(const CGrammar& g);
CQuirSchemaElement* SectionElement(const CGrammar& g, bool nested);

// Builds a list of at least one ReferenceObj under a name and count chosen by the caller. The list
// element comes back without a tie to a parent member, because its place differs: PieceElement
// assigns it to ReferenceObjList, and FragmentElement puts it into the GuideText and Base members
// of a ruby. A new caller has to make that tie itself, or the list has nowhere to go.
CQuirSchemaElement* ReferenceList(const CGrammar& g, const char16_t* name, int32_t kind, Since since = {})
{
    using L = CQuirReferenceObjList;
    using O = CQuirReferenceObj;
    CQuirSchemaElement* list = g.Element(name, kind, since);
    CQuirSchemaElement* object = Appended<L, O>(g.Element(u"ReferenceObj", kOneOrMore), &L::ReferenceObj);
    object->AddAttribute(g.Attr<O>(u"StyleID", kOptional, &O::StyleID, Integer()))
        ->AddAttribute(g.Attr<O>(u"RefIDList", kOptional, &O::RefIDList, Convert(QUIR_CONVERT_ID_LIST)));
    list->AddChildElement(object);
    return list;
}

// A Piece inside a Fragment. The nested elements adv, combine, horizontal and references are
// completed first, and the piece's own attributes and children are chained at the end.
CQuirSchemaElement* PieceElement(const CGrammar& g)
{
    using P = CQuirPiece;
    using A = CQuirAdvAttr;
    using F = CQuirParagraphFragment;
    CQuirSchemaElement* piece = g.Element(u"Piece", kAny);
    // The third template argument stores the piece under the common class CQuirFragmentItem.
    // Pieces, markers and ruby groups go into this one Items list, so their order in the fragment
    // survives: Piece, Marker, Piece gives three items in that order. Separate lists per class
    // would lose it.
    Appended<F, P, CQuirFragmentItem>(piece, &F::Items);
    AttachTo<P, F>(piece);
    Checked<P>(piece);
    CQuirSchemaElement* adv = Assigned<P, A>(g.Element(u"AdvAttr", kZeroOrOne), &P::AdvAttr);
    // CombineLines and HorizontalInVertical both begin with k12, as does the Ascent attribute,
    // whereas AdvAttr itself and its Wrapping have no such limit. Each of the two elements has a
    // single required attribute, so neither can appear without its value.
    CQuirSchemaElement* combine =
        Assigned<A, CQuirCombineLines>(g.Element(u"CombineLines", kZeroOrOne, {k12}), &A::CombineLines);
    combine->AddAttribute(g.Attr<CQuirCombineLines>(u"LineCount", kRequired, &CQuirCombineLines::LineCount,
                                                    Convert(QUIR_CONVERT_COUNT)));
    CQuirSchemaElement* horizontal = Assigned<A, CQuirHorizontalInVertical>(
        g.Element(u"HorizontalInVertical", kZeroOrOne, {k12}), &A::HorizontalInVertical);
    horizontal->AddAttribute(g.Attr<CQuirHorizontalInVertical>(u"FitLine", kRequired, &CQuirHorizontalInVertical::FitLine,
                                                               Convert(QUIR_CONVERT_BOOLEAN)));
    adv->AddAttribute(g.Attr<A>(u"Wrapping", kOptional, &A::Wrapping, Word(QUIR_VOCAB_WRAPPING)))
        ->AddAttribute(g.Attr<A>(u"Ascent", kOptional, &A::Ascent, Integer(), {k12}))
        ->AddChildElement(combine)
        ->AddChildElement(horizontal);
    // ReferenceList returns the list untied, so the two lines after it tie it to
    // P::ReferenceObjList and attach it to the piece. The k12 limit passed here applies to the
    // list as a whole.
    CQuirSchemaElement* references = ReferenceList(g, u"ReferenceObjList", kZeroOrOne, {k12});
    Assigned<P, CQuirReferenceObjList>(references, &P::ReferenceObjList);
    AttachTo<CQuirReferenceObjList, P>(references);
    piece->AddAttribute(g.ObjectAttr<P>(u"Name", kOptional, &P::Name, Text()))
        ->AddAttribute(g.Attr<P>(u"Type", kOptional, &P::Type, Word(QUIR_VOCAB_PIECE_TYPE)))
        ->AddAttribute(g.Attr<P>(u"StyleID", kOptional, &P::StyleID, Integer()))
        ->AddAttribute(g.Attr<P>(u"Visible", kOptional, &P::Visible, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<P>(u"Align", kOptional, &P::Align, Word(QUIR_VOCAB_PIECE_ALIGNMENT)))
        ->AddAttribute(g.Attr<P>(u"Alternative", kOptional, &P::Alternative, Integer()))
        ->AddAttribute(g.ObjectAttr<P>(u"AlternativeText", kOptional, &P::AlternativeText, Text(), {k12}))
        ->AddChildElement(adv)
        ->AddChildElement(references)
        ->AddChildElement(g.Value<P>(u"ReferenceBlockList", kZeroOrOne, &P::ReferenceBlockList,
                                     Convert(QUIR_CONVERT_ID_LIST_MADE)));
    return piece;
}

// A Fragment is the part of a paragraph that belongs to one PageID, which is therefore required.
// Its three kinds of content, Piece, Marker and RubyGroup, may each occur any number of times,
// including not at all, and they share the Items list of the fragment.
CQuirSchemaElement* FragmentElement(const CGrammar& g)
{
    using F = CQuirParagraphFragment;
    using M = CQuirMarker;
    using R = CQuirRubyGroup;
    using Y = CQuirRuby;
    CQuirSchemaElement* fragment = g.Element(u"Fragment", kAny);
    Appended<CQuirParagraph, F>(fragment, &CQuirParagraph::Fragment);
    AttachTo<F, CQuirParagraph>(fragment);
    // A marker holds no content, only a Type from a fixed vocabulary and an integer Value, both
    // required. Like a piece it is appended to Items as a CQuirFragmentItem, which keeps its
    // position between the neighbouring pieces.
    CQuirSchemaElement* marker = g.Element(u"Marker", kAny);
    Appended<F, M, CQuirFragmentItem>(marker, &F::Items);
    AttachTo<M, F>(marker);
    Checked<M>(marker);
    marker->AddAttribute(g.Attr<M>(u"Type", kRequired, &M::Type, Word(QUIR_VOCAB_MARKER_TYPE)))
        ->AddAttribute(g.Attr<M>(u"Value", kRequired, &M::Value, Integer()));
    // The group begins with k12 and holds one or more Ruby elements, each with exactly one
    // GuideText and one Base. An empty group therefore does not fit the grammar.
    CQuirSchemaElement* group = g.Element(u"RubyGroup", kAny, {k12});
    Appended<F, R, CQuirFragmentItem>(group, &F::Items);
    AttachTo<R, F>(group);
    CQuirSchemaElement* ruby = AttachTo<Y, R>(Appended<R, Y>(g.Element(u"Ruby", kOneOrMore), &R::Ruby));
    // GuideText and Base have the same inner grammar but fill different members, so ReferenceList
    // is called twice. One shared element could be tied to only one of the two members.
    CQuirSchemaElement* guide = AttachTo<CQuirReferenceObjList, Y>(InMember<Y>(ReferenceList(g, u"GuideText", kOne, {k12}), &Y::GuideText));
    CQuirSchemaElement* base = AttachTo<CQuirReferenceObjList, Y>(InMember<Y>(ReferenceList(g, u"Base", kOne, {k12}), &Y::Base));
    ruby->AddChildElement(guide)->AddChildElement(base);
    group->AddAttribute(g.Attr<R>(u"Align", kOptional, &R::Align, Word(QUIR_VOCAB_RUBY_ALIGNMENT)))
        ->AddAttribute(g.Attr<R>(u"Position", kOptional, &R::Position, Word(QUIR_VOCAB_RUBY_POSITION)))
        ->AddChildElement(ruby);
    fragment->AddAttribute(g.ObjectAttr<F>(u"Name", kOptional, &F::Name, Text()))
        ->AddAttribute(g.Attr<F>(u"PageID", kRequired, &F::PageID, Integer()))
        ->AddChildElement(PieceElement(g))
        ->AddChildElement(marker)
        ->AddChildElement(group);
    return fragment;
}

// The paragraph is tied to CQuirSection::Paragraph. Section and SubSection are both read into
// CQuirSection, so this one function serves both levels; SectionElement calls it once for each and
// gets a separate element each time.
CQuirSchemaElement* ParagraphElement(const CGrammar& g)
{
    using P = CQuirParagraph;
    CQuirSchemaElement* paragraph = g.Element(u"Paragraph", kAny, {k11, kNotA});
    Appended<CQuirSection, P>(paragraph, &CQuirSection::Paragraph);
    AttachTo<P, CQuirSection>(paragraph);
    Checked<P>(paragraph);
    paragraph->AddAttribute(g.ObjectAttr<P>(u"Name", kOptional, &P::Name, Text()))
        ->AddAttribute(g.Attr<P>(u"StyleID", kOptional, &P::StyleID, Integer(), {k12}))
        ->AddChildElement(FragmentElement(g));
    return paragraph;
}

// Section in Story, and SubSection, which lists itself as its own child.
CQuirSchemaElement* SectionElement(const CGrammar& g, bool nested)
{
    using S = CQuirSection;
    // Both levels use the class CQuirSection and differ in name, version limit and parent member.
    // A SubSection goes into the SubSection list of another section, a Section into the list of
    // its Story.
    CQuirSchemaElement* section = g.Element(nested ? u"SubSection" : u"Section", kAny, nested ? Since{k11, kNotA} : Since{});
    if (nested) {
        Appended<S, S>(section, &S::SubSection);
        AttachTo<S, S>(section);
    } else {
        Appended<CQuirStory, S>(section, &CQuirStory::Section);
        AttachTo<S, CQuirStory>(section);
    }
    section->AddAttribute(g.Attr<S>(u"Name", kRequired, &S::Name, Text()))
        ->AddAttribute(g.Attr<S>(u"Type", kOptional, &S::Type, Word(QUIR_VOCAB_SECTION_TYPE)))
        ->AddChildElement(ParagraphElement(g));
    // The self reference is what ends the building. The call for Section makes one SubSection
    // through SectionElement(g, true), and that element then lists itself instead of calling the
    // function again, which would not terminate. Subsections can so nest to any depth with a
    // single schema element. The child links form a cycle, so code that walks them must not expect
    // to reach a last level.
    if (nested)
        section->AddChildElement(section);
    else
        section->AddChildElement(SectionElement(g, true));
    return section;
}

// One style of the style table, at least one of which is required. Text, Background and Margin are
// optional objects of their own, so a style that leaves them out has to be told apart from one
// that sets their values. Inside those three, each value is optional too.
CQuirSchemaElement* PieceStyleElement(const CGrammar& g)
{
    using P = CQuirPieceStyle;
    using T = CQuirStyleText;
    using F = CQuirStyleFont;
    using B = CQuirStyleBackground;
    using M = CQuirMargin;
    CQuirSchemaElement* style = g.Element(u"PieceStyle", kOneOrMore);
    Appended<CQuirStyleTable, P>(style, &CQuirStyleTable::PieceStyle);
    AttachTo<P, CQuirStyleTable>(style);
    Checked<P>(style);
    CQuirSchemaElement* text = Assigned<P, T>(g.Element(u"Text", kZeroOrOne), &P::Text);
    text->AddChildElement(g.Value<T>(u"Color", kZeroOrOne, &T::Color, Convert(QUIR_CONVERT_COLOR)))
        ->AddChildElement(g.Value<T>(u"Align", kZeroOrOne, &T::Align, Word(QUIR_VOCAB_TEXT_ALIGNMENT)))
        ->AddChildElement(g.Value<T>(u"Indent", kZeroOrOne, &T::Indent, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(g.Value<T>(u"LineGap", kZeroOrOne, &T::LineGap, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(g.Value<T>(u"ParaSpacing", kZeroOrOne, &T::ParaSpacing, Convert(QUIR_CONVERT_REAL)));
    // Fonts are appended to a list, unlike the single Text, Background and Margin, so a style may
    // name several or none. A font that is given must have Name, Size and Encoding; Style and
    // Weight may be missing.
    CQuirSchemaElement* font = Appended<P, F>(g.Element(u"Font", kAny), &P::Font);
    font->AddChildElement(g.Value<F>(u"Name", kOne, &F::Name, Text()))
        ->AddChildElement(g.Value<F>(u"Size", kOne, &F::Size, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(g.Value<F>(u"Encoding", kOne, &F::Encoding, Text()))
        ->AddChildElement(g.Value<F>(u"Style", kZeroOrOne, &F::Style, Word(QUIR_VOCAB_FONT_STYLE)))
        ->AddChildElement(g.Value<F>(u"Weight", kZeroOrOne, &F::Weight, Word(QUIR_VOCAB_FONT_WEIGHT)));
    CQuirSchemaElement* background = Assigned<P, B>(g.Element(u"Background", kZeroOrOne), &P::Background);
    background->AddChildElement(g.Value<B>(u"BgColor", kZeroOrOne, &B::BgColor, Convert(QUIR_CONVERT_COLOR)))
        ->AddChildElement(g.Value<B>(u"BgImage", kZeroOrOne, &B::BgImage, Text()));
    CQuirSchemaElement* margin = Assigned<P, M>(g.Element(u"Margin", kZeroOrOne), &P::Margin);
    margin->AddChildElement(g.Value<M>(u"Left", kZeroOrOne, &M::Left, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(g.Value<M>(u"Right", kZeroOrOne, &M::Right, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(g.Value<M>(u"Top", kZeroOrOne, &M::Top, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(g.Value<M>(u"Bottom", kZeroOrOne, &M::Bottom, Convert(QUIR_CONVERT_REAL)));
    // ID is the only thing a style must have. Type carries a third value in its limit: k11 bounds
    // it from below and k12 from above, whereas the other attributes here have no version limit.
    // Base is an integer, so a style refers to another by number and not by Name.
    style->AddAttribute(g.Attr<P>(u"ID", kRequired, &P::ID, Integer()))
        ->AddAttribute(g.ObjectAttr<P>(u"Name", kOptional, &P::Name, Text()))
        ->AddAttribute(g.Attr<P>(u"Type", kOptional, &P::Type, Word(QUIR_VOCAB_PIECE_TYPE), {k11, kAll, k12}))
        ->AddAttribute(g.Attr<P>(u"Base", kOptional, &P::Base, Integer()))
        ->AddChildElement(text)
        ->AddChildElement(font)
        ->AddChildElement(background)
        ->AddChildElement(margin);
    return style;
}

}  // namespace

// Builds the header grammar. The root is tied to no member, since it has no parent, but its
// attributes and children are tied to members of CQuirMainHeader. The object handed in for the
// root must therefore be of that class; a void pointer to anything else would be misread. The
// helper g lives only during this call, so nothing in the returned tree may depend on it.
CQuirSchemaElement* BuildMainRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    using H = CQuirMainHeader;
    CQuirSchemaElement* root = g.Element(u"__main", kOne);
    CQuirSchemaElement* track = g.Element(u"RevisionTrack", kAny);
    Appended<H, CQuirDocInfoItem>(track, &H::RevisionTrack);
    Checked<CQuirDocInfoItem>(track);
    using R = CQuirIdPair;
    // Each track needs at least one DocRevision. The number pairs are copied into the track's list
    // as values, and both numbers are required, so an entry cannot arrive half filled.
    CQuirSchemaElement* revision =
        Copied<CQuirDocInfoItem, R>(g.Element(u"DocRevision", kOneOrMore), &CQuirDocInfoItem::DocRevision);
    revision->AddAttribute(g.Attr<R>(u"PhysicalSeqNumber", kRequired, &R::PhysicalSeqNumber, Integer()))
        ->AddAttribute(g.Attr<R>(u"RevisionNumber", kRequired, &R::RevisionNumber, Integer()));
    track->AddChildElement(revision);
    using B = CQuirDocBody;
    // There may be several bodies, which are kept in a list, but there has to be one. Each body
    // needs a DocRoot and a DocInfo; SecDescription may be missing.
    CQuirSchemaElement* body = g.Element(u"DocBody", kOneOrMore);
    Appended<H, B>(body, &H::DocBody);
    Checked<B>(body);
    body->AddChildElement(g.Value<B>(u"SecDescription", kZeroOrOne, &B::SecDescription, Text()))
        ->AddChildElement(g.Value<B>(u"DocRoot", kOne, &B::DocRoot, Text()))
        ->AddChildElement(DocInfoElement(g));
    root->AddAttribute(g.Attr<H>(u"Version", kRequired, &H::Version, Convert(QUIR_CONVERT_VERSION)))
        ->AddAttribute(g.Attr<H>(u"PhysicalModel", kRequired, &H::PhysicalModel, Word(QUIR_VOCAB_PHYSICAL_MODEL)))
        ->AddAttribute(g.Attr<H>(u"SubsetType", kRequired, &H::SubsetType, Word(QUIR_VOCAB_SUBSET)))
        ->AddChildElement(track)
        ->AddChildElement(body);
    return root;
}

// Builds the grammar of the security part for an object of class CQuirSecurityRoot. The inner
// elements are made first, from Segment outwards through SegmentTable to SegmentDescription, and
// are joined to the root at the end. Much of it is limited to schemas other than QUIR_A; what
// remains there is the ID and, from k11, the signatures.
CQuirSchemaElement* BuildSecurityRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    using S = CQuirSecurityRoot;
    using D = CQuirSecurityRecord;
    using T = CQuirSegmentTable;
    using G = CQuirSegment;
    using L = CQuirLocalSecurity;
    using N = CQuirSignature;
    // A description of the DigestMethod element, used only to ask the schema whether it has that
    // element. Its limits must stay the same as those given to the real DigestMethod and
    // EncryptMethod below, or the end check would no longer fit the grammar.
    const QuirSchemaItemSpec digest{u"DigestMethod", kOne, kNotA, k10, kNever};
    CQuirSchemaElement* root = g.Element(u"Security", kOne);
    // The choice of check depends on the schema. Under QUIR_A the method members cannot be filled,
    // so CheckSecurityMethods would answer 3020 for each part with a valid ID. The second template
    // argument is void because the root has no parent object.
    EndHook<S, void>(root, schema.IsPresent(digest) ? CheckSecurityMethods : CheckSecurity);
    // A segment needs a SegID and a PageRange; its own EncryptMethod is optional, and Component
    // may repeat, each text being copied into a list. The table around it is required once the
    // SegmentDescription is there, and it must hold at least one segment.
    CQuirSchemaElement* segment = Appended<T, G>(g.Element(u"Segment", kOneOrMore, {k10, kNotA}), &T::Segment);
    segment->AddAttribute(g.Attr<G>(u"SegID", kRequired, &G::SegID, Integer()))
        ->AddAttribute(g.ObjectAttr<G>(u"PageRange", kRequired, &G::PageRange, Convert(QUIR_CONVERT_NUMBER_ARRAY)))
        ->AddAttribute(g.ObjectAttr<G>(u"EncryptMethod", kOptional, &G::EncryptMethod, Text()))
        ->AddChildElement(g.CopyValue<G>(u"Component", kAny, &G::Component, Text()));
    CQuirSchemaElement* table = InMember<D>(g.Element(u"SegmentTable", kOne, {k10, kNotA}), &D::SegmentTable);
    table->AddChildElement(segment);
    CQuirSchemaElement* description =
        Assigned<S, D>(g.Element(u"SegmentDescription", kZeroOrOne, {k10, kNotA}), &S::SegmentDescription);
    description->AddChildElement(g.Value<D>(u"SegmentMethod", kOne, &D::SegmentMethod, Text()))->AddChildElement(table);
    CQuirSchemaElement* local = Assigned<S, L>(g.Element(u"LocalSecurity", kZeroOrOne, {k10, kNotA}), &S::LocalSecurity);
    Checked<L>(local);
    // The children follow one another in this order, with the RightsObject between UserPassword
    // and CKEncryptMethod. ECK is the only stored value that may be missing; the RightsObject may
    // be missing too, but nothing of it reaches the model.
    local->AddChildElement(g.Value<L>(u"PwdMethod", kOne, &L::PwdMethod, Text()))
        ->AddChildElement(g.Value<L>(u"AdminPassword", kOne, &L::AdminPassword, Text()))
        ->AddChildElement(g.Value<L>(u"UserPassword", kOne, &L::UserPassword, Text()))
        ->AddChildElement(RightsObjectElement(g))
        ->AddChildElement(g.Value<L>(u"CKEncryptMethod", kOne, &L::CKEncryptMethod, Text()))
        ->AddChildElement(g.Value<L>(u"ECK", kZeroOrOne, &L::ECK, Text()));
    // Signatures begin with k11 and are not limited by subset, in contrast to the elements before
    // them. Each one is appended to the root's list and points to its data through SignatureFile;
    // its four attributes are all required.
    CQuirSchemaElement* signature = Appended<S, N>(g.Element(u"Signature", kAny, {k11}), &S::Signature);
    Checked<N>(signature);
    signature->AddAttribute(g.Attr<N>(u"ID", kRequired, &N::ID, Integer()))
        ->AddAttribute(g.Attr<N>(u"Type", kRequired, &N::Type, Word(QUIR_VOCAB_SIGNATURE_TYPE)))
        ->AddAttribute(g.Attr<N>(u"RevisionNumber", kRequired, &N::RevisionNumber, Integer()))
        ->AddAttribute(g.Attr<N>(u"TimeStamp", kRequired, &N::TimeStamp, Text()))
        ->AddChildElement(g.Value<N>(u"SignatureFile", kOne, &N::SignatureFile, Text()));
    root->AddAttribute(g.Attr<S>(u"ID", kRequired, &S::ID, Integer()))
        ->AddChildElement(g.Value<S>(u"DigestMethod", kOne, &S::DigestMethod, Text(), {k10, kNotA}))
        ->AddChildElement(g.Value<S>(u"EncryptMethod", kOne, &S::EncryptMethod, Text(), {k10, kNotA}))
        ->AddChildElement(g.Value<S>(u"EncryptMode", kOne, &S::EncryptMode, Integer(), {k10, kNotA}))
        ->AddChildElement(description)
        ->AddChildElement(local)
        ->AddChildElement(signature);
    return root;
}

// Builds the grammar of a single signature file, read into CQuirBinarySignature. RelatedList is
// the only nested object; the remaining values lie directly in the root object. DigestMethod and
// SignatureMethod are checked against the same vocabulary of algorithms.
CQuirSchemaElement* BuildSignatureRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    using S = CQuirBinarySignature;
    using R = CQuirRelatedList;
    CQuirSchemaElement* root = g.Element(u"BinarySignature", kOne);
    CQuirSchemaElement* related = Assigned<S, R>(g.Element(u"RelatedList", kZeroOrOne), &S::RelatedList);
    related->AddChildElement(g.CopyValue<R>(u"RelatedPage", kZeroOrOne, &R::RelatedPage, Integer()))
        ->AddChildElement(g.CopyValue<R>(u"RelatedAnchor", kZeroOrOne, &R::RelatedAnchor, Text()));
    // The ID has to be written in the markup but is dropped on reading, so the model object cannot
    // tell which ID the file carried.
    root->AddAttribute(g.Dropped(u"ID", kRequired))
        ->AddChildElement(g.Value<S>(u"DigestMethod", kOne, &S::DigestMethod, Word(QUIR_VOCAB_ALGORITHM)))
        ->AddChildElement(g.Value<S>(u"DigestValue", kOne, &S::DigestValue, Text()))
        ->AddChildElement(g.Value<S>(u"SignatureMethod", kOne, &S::SignatureMethod, Word(QUIR_VOCAB_ALGORITHM)))
        ->AddChildElement(g.Value<S>(u"SignatureValue", kOne, &S::SignatureValue, Text()))
        ->AddChildElement(g.Value<S>(u"CertificationType", kOne, &S::CertificationType, Word(QUIR_VOCAB_CERTIFICATE_TYPE)))
        ->AddChildElement(g.Value<S>(u"CertificationData", kOne, &S::CertificationData, Text()))
        ->AddChildElement(related)
        ->AddChildElement(g.Value<S>(u"ExtData", kZeroOrOne, &S::ExtData, Text()));
    return root;
}

// The root object must be a CQuirStyleTable, because PieceStyleElement ties its styles to that
// class. The table exists from k11 on and not in QUIR_A, and it cannot be empty, since PieceStyle
// is required at least once.
CQuirSchemaElement* BuildStyleTableRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    CQuirSchemaElement* root = g.Element(u"StyleTable", kOne, {k11, kNotA});
    root->AddChildElement(PieceStyleElement(g));
    return root;
}

// The limit on StructureRoot covers all that lies below it, so Story and Section repeat none.
// Nesting runs from Story through Section to SubSection, with paragraphs at the last two levels. A
// structure without stories is accepted, and Styles is an optional text.
CQuirSchemaElement* BuildStructureRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    using R = CQuirStructureRoot;
    using S = CQuirStory;
    CQuirSchemaElement* root = g.Element(u"StructureRoot", kOne, {k11, kNotA});
    CQuirSchemaElement* story = AttachTo<S, R>(Appended<R, S>(g.Element(u"Story", kAny), &R::Story));
    story->AddAttribute(g.Attr<S>(u"Name", kRequired, &S::Name, Text()))->AddChildElement(SectionElement(g, false));
    root->AddChildElement(g.Value<R>(u"Styles", kZeroOrOne, &R::Styles, Text()))->AddChildElement(story);
    return root;
}

// Builds the grammar of the forms part, which exists from k11 on and only in the full subset. At
// least one Form is required, while ControlStyle may be absent. Both are appended to lists of
// CQuirFormsRoot and attached to it.
CQuirSchemaElement* BuildFormsRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    using R = CQuirFormsRoot;
    using F = CQuirForm;
    using C = CQuirControlStyle;
    CQuirSchemaElement* root = g.Element(u"Forms", kOne, {k11, kFull});
    CQuirSchemaElement* form = AttachTo<F, R>(Appended<R, F>(g.Element(u"Form", kOneOrMore), &R::Form));
    Checked<F>(form);
    // DataSchema is an empty element: its presence is tested, nothing is stored.
    CQuirSchemaElement* dataSchema = g.Element(u"DataSchema", kZeroOrOne);
    // DefaultFormData is required and FormData optional. Both values are references, so they take
    // the converter for CQuirNamedNode instead of the text converter that Name uses.
    form->AddAttribute(g.Attr<F>(u"ID", kRequired, &F::ID, Integer()))
        ->AddAttribute(g.Attr<F>(u"Name", kRequired, &F::Name, Text()))
        ->AddChildElement(dataSchema)
        ->AddChildElement(g.Value<F>(u"DefaultFormData", kOne, &F::DefaultFormData,
                                     new CDataReferenceConverter<CQuirNamedNode>()))
        ->AddChildElement(g.Value<F>(u"FormData", kZeroOrOne, &F::FormData, new CDataReferenceConverter<CQuirNamedNode>()));
    CQuirSchemaElement* style = AttachTo<C, R>(Appended<R, C>(g.Element(u"ControlStyle", kAny), &R::ControlStyle));
    // Border and UIBorder have the same inner grammar, as do Background and UIBackground below,
    // but each pair fills two members of the style. Hence one call per member, each with its own
    // name. All four are required in a ControlStyle, and so is the text style.
    CQuirSchemaElement* border = AttachTo<CQuirBorder, C>(Assigned<C, CQuirBorder>(BorderElement(g, u"Border", kOne), &C::Border));
    CQuirSchemaElement* uiBorder =
        AttachTo<CQuirBorder, C>(Assigned<C, CQuirBorder>(BorderElement(g, u"UIBorder", kOne), &C::UIBorder));
    style->AddAttribute(g.Attr<C>(u"Name", kRequired, &C::Name, Text()))
        ->AddChildElement(border)
        ->AddChildElement(Assigned<C, CQuirBackground>(BackgroundElement(g, u"Background", kOne), &C::Background))
        ->AddChildElement(uiBorder)
        ->AddChildElement(Assigned<C, CQuirBackground>(BackgroundElement(g, u"UIBackground", kOne), &C::UIBackground))
        ->AddChildElement(Assigned<C, CQuirTextStyle>(TextStyleElement(g, kOne), &C::TextStyle));
    root->AddChildElement(form)->AddChildElement(style);
    return root;
}

}  // namespace quir_grammar
