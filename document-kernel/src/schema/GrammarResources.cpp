// The resource part: Res with its containers, the graphic units, the
// resources that are not drawn, and the form controls.
#include "schema/QuirGrammars.h"

#include "model/QuirDocModel.h"
#include "schema/GrammarShared.h"
#include "storage/SaxHandler.h"

#include <string>

namespace quir_grammar {

namespace {

using Group = CQuirResourceGroup;

// Makes the element of one resource: AsResource ties an object of class T into the container
// around it. It serves the drawn units as well as fonts, colour spaces, scripts and controls.
// Radio is the exception below, because it lies in a RadioGroup and not directly in a container.
// The name, count and limits are left to the caller.
template <typename T>
CQuirSchemaElement* Unit(const CGrammar& g, const char16_t* name, int32_t kind, Since since = {})
{
    CQuirSchemaElement* unit = AsResource<T>(g.Element(name, kind, since));
    return unit;
}

// Text units with their glyph transforms and text codes.
int32_t StartTextCode(CQuirTextCode& code, CQuirTextUnit* text)
{
    // Without the text unit there is no earlier code to take a position from, so the hook reports
    // 5 instead of going on with an unset start.
    if (!text)
        return 5;
    // A text code inherits the position of the one before it. If the last code in the list has x
    // 10 and y 20 and the new one states only x 50, it ends up at 50, 20. This works only if the
    // hook runs before the attributes are converted and before the new code is in the list;
    // otherwise it would overwrite stated values or copy from the code itself. The first code of a
    // unit has nothing to copy and keeps its initial values.
    if (!text->TextCode.empty() && text->TextCode.back()) {
        code.x = text->TextCode.back()->x;
        code.y = text->TextCode.back()->y;
    }
    return 0;
}

// A glyph transform belongs to the text code that follows it.
int32_t StartGlyphTransform(CQuirGlyphTransform& transform, CQuirTextUnit* text)
{
    if (!text)
        return 5;
    // The number of codes read so far is the index of the next one. A transform before the first
    // TextCode gets Run 0, and one that comes after two codes gets 2, the index of the third.
    transform.Run = text->TextCode.size();
    return 0;
}

// The characters of a text code, one item per run.
class CTextRunAccessor final : public IQuirSchemaAccessor, public IQuirItemView {
public:
    // The kind chooses which items of the shared list this accessor sees. Two values are in use: 0
    // for characters and 1 for kerning.
    explicit CTextRunAccessor(int32_t kind) : m_kind(kind) {}
    // Hands out the texts of one kind in stored order and skips the others. If Items holds "AB" of
    // kind 0, "5" of kind 1 and "CD" of kind 0, an accessor of kind 0 visits "AB" and "CD". The
    // interleaving of the kinds can be seen only in Items itself. A null parent gives no visits.
    void Visit(void* parent, const std::function<void(void*)>& visit) const override
    {
        if (!parent)
            return;
        for (CQuirTextCodeItem& item : static_cast<CQuirTextCode*>(parent)->Items)
            if (item.Kind == m_kind)
                visit(&item.Text);
    }
    // Despite its name this adds something: each call appends an empty item of the accessor's kind
    // and returns the place for its text. Two calls make two items, so it is not a way to look at
    // existing data; Visit is. The pointer leads into an element of Items and should be used
    // before the list grows again.
    void* Get(void* parent) override
    {
        if (!parent)
            return nullptr;
        auto& items = static_cast<CQuirTextCode*>(parent)->Items;
        try {
            // The item is stored with its kind at once, so characters and kerning values stay in
            // the order in which they were met. If memory runs out, the exception ends here and
            // the caller gets null.
            items.push_back(CQuirTextCodeItem{m_kind, CWideString()});
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return &items.back().Text;
    }

private:
    // Compared with CQuirTextCodeItem::Kind in Visit and written to it in Get, so items made by
    // one accessor are the ones it finds again.
    int32_t m_kind;
};

// A kerning value: an integer, kept as its text.
class CKerningConverter final : public IQuirSchemaConverter {
public:
    // Takes the value either as text or as an integer and leaves text in the storage in both
    // cases. The storage must be a CWideString, since it arrives as a void pointer and is cast
    // without a test. Missing storage, a missing value or a value of another kind gives 5 and
    // leaves the storage unchanged.
    int32_t Convert(void* storage, const SaxValue* value) override
    {
        if (!storage || !value)
            return 5;
        auto& text = *static_cast<CWideString*>(storage);
        // Text is taken over character for character, without a trip through a number. A null text
        // pointer becomes the empty string.
        if (value->kind == SAX_VALUE_TEXT) {
            text.AssignText(value->text ? value->text : u"");
            return 0;
        }
        if (value->kind != SAX_VALUE_INT)
            return 5;
        // An integer such as -120 becomes the text "-120". Copying char by char into char16_t is
        // enough here, because the result of std::to_string for an integer has only ASCII digits
        // and perhaps a minus sign.
        std::string digits = std::to_string(value->integer);
        std::u16string wide(digits.begin(), digits.end());
        text.AssignText(wide.c_str());
        return 0;
    }
    // The way back copies the stored text and labels it as text, since the storage holds no number
    // any more. The label points to a string literal, so the caller must not release it. With null
    // storage the result is false, and neither output is touched.
    bool Format(const void* storage, CWideString& text, const char*& form) const override
    {
        if (!storage)
            return false;
        text = *static_cast<const CWideString*>(storage);
        form = "text";
        return true;
    }
};

// A text unit is made of attributes, the common items, the glyph transforms and the text codes.
// Transforms and codes go into two separate lists; the start hooks link them through Run and pass
// positions from code to code. At least one TextCode is required, and Font and Size must be given.
CQuirSchemaElement* TextElement(const CGrammar& g)
{
    using T = CQuirTextUnit;
    using X = CQuirGlyphTransform;
    using C = CQuirTextCode;
    CQuirSchemaElement* text = Unit<T>(g, u"Text", kAny);
    AddCommonAttributes<T>(g, text);
    text->AddAttribute(g.Attr<T>(u"Font", kRequired, &T::Font, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<T>(u"Size", kRequired, &T::Size, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<T>(u"Stroke", kOptional, &T::Stroke, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"Fill", kOptional, &T::Fill, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"HScale", kOptional, &T::HScale, Convert(QUIR_CONVERT_REAL), {k11}))
        ->AddAttribute(g.Attr<T>(u"ReadDirection", kOptional, &T::ReadDirection, Code(QUIR_CODES_DIRECTION)))
        ->AddAttribute(g.Attr<T>(u"CharDirection", kOptional, &T::CharDirection, Code(QUIR_CODES_DIRECTION)));
    AddCommonElements<T>(g, text);

    // The hook sets Run, which no attribute here fills, so without it the link to the following
    // text code would be lost. CodePosition is the only required part; the glyphs and both counts
    // may be missing. AdvancedPosition may repeat, one number array per element.
    CQuirSchemaElement* transform = Appended<T, X>(g.Element(u"CGTransform", kAny), &T::CGTransform);
    StartHook<X, T>(transform, StartGlyphTransform);
    transform->AddAttribute(g.Attr<X>(u"CodePosition", kRequired, &X::CodePosition, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<X>(u"CodeCount", kOptional, &X::CodeCount, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<X>(u"GlyphCount", kOptional, &X::GlyphCount, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(g.ObjectValue<X>(u"Glyphs", kZeroOrOne, &X::Glyphs, Convert(QUIR_CONVERT_NUMBER_ARRAY)))
        ->AddChildElement(g.ListValue<X>(u"AdvancedPosition", kAny, &X::AdvancedPosition,
                                         Convert(QUIR_CONVERT_NUMBER_ARRAY)));

    CQuirSchemaElement* code = Appended<T, C>(g.Element(u"TextCode", kOneOrMore), &T::TextCode);
    StartHook<C, T>(code, StartTextCode);
    // UnderLine and DeleteLine change with the version. In a schema before k11 they are open to
    // all subsets; from k11 on they are closed to QUIR_A. A single fixed limit cannot express
    // that, so it is worked out from the version of the schema being built.
    const Since lines{k10, g.Version() >= k11 ? kNotA : kAll};
    // Kerning elements sit among the characters and are stored through an accessor of kind 1 in
    // the same Items list. The accessor and converter are set by hand because the target is an
    // item in that list and not a member of the text code.
    CQuirSchemaElement* kerning = g.Element(u"Kerning", kAny, {k12});
    kerning->SetAccessor(new CTextRunAccessor(1));
    kerning->SetConverter(new CKerningConverter());
    // The plain characters are the content of TextCode and not a child element, so they have their
    // own schema text with an accessor of kind 0. A code written as characters, Kerning,
    // characters therefore gives three items, of kinds 0, 1 and 0.
    CQuirSchemaText* characters = MakeText(g.Schema());
    characters->SetAccessor(new CTextRunAccessor(0));
    characters->SetConverter(Convert(QUIR_CONVERT_TEXT));
    code->AddAttribute(g.Attr<C>(u"x", kOptional, &C::x, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<C>(u"y", kOptional, &C::y, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.ObjectAttr<C>(u"CharDistance", kOptional, &C::CharDistance, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<C>(u"CharSpace", kOptional, &C::CharSpace, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<C>(u"WordSpace", kOptional, &C::WordSpace, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<C>(u"UnderLine", kOptional, &C::UnderLine, Convert(QUIR_CONVERT_BOOLEAN), lines))
        ->AddAttribute(g.Attr<C>(u"DeleteLine", kOptional, &C::DeleteLine, Convert(QUIR_CONVERT_BOOLEAN), lines))
        ->AddChildElement(kerning)
        ->SetContent(characters);
    text->AddChildElement(transform)->AddChildElement(code);
    return text;
}

// A path can state its figure in two ways, as AbbreviatedData or as the elements added by
// AddPathOperations. Both are added after the common elements, and Stroke, Fill and Rule are all
// optional.
CQuirSchemaElement* PathElement(const CGrammar& g)
{
    using P = CQuirPath;
    CQuirSchemaElement* path = Unit<P>(g, u"Path", kAny);
    AddCommonAttributes<P>(g, path);
    path->AddAttribute(g.Attr<P>(u"Stroke", kOptional, &P::Stroke, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<P>(u"Fill", kOptional, &P::Fill, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<P>(u"Rule", kOptional, &P::Rule, Word(QUIR_VOCAB_FILL_RULE)));
    AddCommonElements<P>(g, path);
    // The object of this element is itself the text storage, so the converter is set on the
    // element directly. It writes through a void pointer and must therefore fit CQuirNarrowText;
    // the wide text converter used elsewhere would not. The element begins with k11.
    CQuirSchemaElement* abbreviated = g.Element(u"AbbreviatedData", kZeroOrOne, {k11});
    Assigned<P, CQuirNarrowText>(abbreviated, &P::AbbreviatedData);
    abbreviated->SetConverter(Convert(QUIR_CONVERT_NARROW_TEXT));
    path->AddChildElement(abbreviated);
    AddPathOperations(g, path, false);
    return path;
}

// A pattern has a required size, optional steps and reflection, and exactly one CellContent. Most
// of the work goes into that child, because its object has a class of its own but has to be
// handled as a CQuirContent by the grammar below it.
CQuirSchemaElement* PatternElement(const CGrammar& g)
{
    using P = CQuirPattern;
    using C = CQuirCellContent;
    CQuirSchemaElement* pattern = Unit<P>(g, u"Pattern", kAny);
    AddCommonAttributes<P>(g, pattern);
    pattern->AddAttribute(g.Attr<P>(u"Width", kRequired, &P::Width, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<P>(u"Height", kRequired, &P::Height, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<P>(u"ViewportOrg", kOptional, &P::ViewportOrg, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.ObjectAttr<P>(u"XStep", kOptional, &P::XStep, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.ObjectAttr<P>(u"YStep", kOptional, &P::YStep, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<P>(u"ReflectMethod", kOptional, &P::ReflectMethod, Word(QUIR_VOCAB_PATTERN_REFLECTION)));
    AddCommonElements<P>(g, pattern);
    // The cell content travels as a Content, so that the one Layer grammar serves it.
    CQuirSchemaElement* content = g.Element(u"CellContent", kOne);
    // The object is made as a CQuirCellContent but passed on as a CQuirContent. The setter names
    // the same pair of classes, so that the pointer is turned back in the way it was handed out;
    // accessor and setter have to be changed together.
    content->SetAccessor(FactoryAccessor<C, false, CQuirContent>());
    content->SetSetter(AssignSetter<P, C, C, CQuirContent>(&P::CellContent));
    AttachTo<CQuirContent, P>(content);
    content->AddChildElement(Copied<CQuirContent, CQuirCustomTag>(g.Element(u"CustomTag", kAny), &CQuirContent::CustomTag))
        ->AddChildElement(SharedLayer(g));
    // These attributes belong to CQuirCellContent, but the parent pointer they receive stands for
    // a CQuirContent. The accessor needs both classes to go from one to the other, which is why
    // CellWidth and CellHeight are put together by hand and not with g.Attr as elsewhere. Both are
    // required.
    auto* width = g.Attribute(u"CellWidth", kRequired);
    width->SetAccessor(MemberAccessor<C, double, CQuirContent>(&C::CellWidth));
    width->SetConverter(Convert(QUIR_CONVERT_REAL));
    auto* height = g.Attribute(u"CellHeight", kRequired);
    height->SetAccessor(MemberAccessor<C, double, CQuirContent>(&C::CellHeight));
    height->SetConverter(Convert(QUIR_CONVERT_REAL));
    content->AddAttribute(width)->AddAttribute(height);
    pattern->AddChildElement(content);
    return pattern;
}

// The two references that axial, radial and triangle shadings share. ColorSpace is required, while
// Function is optional and not available in QUIR_A. Both are integers that refer to other
// resources. The callers add their common elements first, so these follow them.
template <typename S>
void AddShadingReferences(const CGrammar& g, CQuirSchemaElement* shading)
{
    shading->AddChildElement(g.Value<S>(u"ColorSpace", kOne, &S::ColorSpace, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(g.Value<S>(u"Function", kZeroOrOne, &S::Function, Convert(QUIR_CONVERT_INTEGER), {k10, kNotA}));
}

// The element name and the member are passed separately, so a caller has to keep them matched: a
// wrong member would compile just as well, since all members of this type fit. The colour is
// always required.
template <typename S>
CQuirSchemaElement* ShadingColor(const CGrammar& g, const char16_t* name, std::unique_ptr<CQuirColorRef> S::*member)
{
    return Assigned<S, CQuirColorRef>(ColorElement(g, name, kOne), member);
}

// An axial shading runs between two required points and needs a colour for each end. MapType,
// MapUnit and Extend are optional. Extend is an integer here, whereas the ellipse of a radial
// shading has a boolean of the same name.
CQuirSchemaElement* AxialElement(const CGrammar& g)
{
    using S = CQuirAxialShd;
    CQuirSchemaElement* shading = Unit<S>(g, u"AxialShd", kAny);
    AddCommonAttributes<S>(g, shading);
    shading->AddAttribute(g.Attr<S>(u"MapType", kOptional, &S::MapType, Word(QUIR_VOCAB_SHADING_MAP_TYPE)))
        ->AddAttribute(g.Attr<S>(u"MapUnit", kOptional, &S::MapUnit, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<S>(u"Extend", kOptional, &S::Extend, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<S>(u"StartPoint", kRequired, &S::StartPoint, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.Attr<S>(u"EndPoint", kRequired, &S::EndPoint, Convert(QUIR_CONVERT_POINT)));
    AddCommonElements<S>(g, shading);
    AddShadingReferences<S>(g, shading);
    shading->AddChildElement(ShadingColor<S>(g, u"StartColor", &S::StartColor))
        ->AddChildElement(ShadingColor<S>(g, u"EndColor", &S::EndColor));
    return shading;
}

// In place of a start and an end, a radial shading has a list of ellipses; Eccentricity and Angle
// apply to the shading as a whole and may be missing.
CQuirSchemaElement* RadialElement(const CGrammar& g)
{
    using S = CQuirRadialShd;
    using E = CQuirShadingEllipse;
    CQuirSchemaElement* shading = Unit<S>(g, u"RadialShd", kAny);
    AddCommonAttributes<S>(g, shading);
    shading->AddAttribute(g.Attr<S>(u"MapType", kOptional, &S::MapType, Word(QUIR_VOCAB_SHADING_MAP_TYPE)))
        ->AddAttribute(g.Attr<S>(u"MapUnit", kOptional, &S::MapUnit, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<S>(u"Eccentricity", kOptional, &S::Eccentricity, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<S>(u"Angle", kOptional, &S::Angle, Convert(QUIR_CONVERT_REAL)));
    AddCommonElements<S>(g, shading);
    AddShadingReferences<S>(g, shading);
    // Each ellipse needs its centre, its radius and one colour. The count on Ellipse allows an
    // empty list, so code that uses a radial shading cannot take a first ellipse for granted.
    CQuirSchemaElement* ellipse = Appended<S, E>(g.Element(u"Ellipse", kAny), &S::Ellipse);
    ellipse->AddAttribute(g.Attr<E>(u"Center", kRequired, &E::Center, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.Attr<E>(u"Radius", kRequired, &E::Radius, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<E>(u"Extend", kOptional, &E::Extend, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddChildElement(Assigned<E, CQuirColorRef>(ColorElement(g, u"Color", kOne), &E::Color));
    shading->AddChildElement(ellipse);
    return shading;
}

// Has no attributes of its own, so the common attributes and elements are added in one step with
// AddCommonItems; the other shadings make two calls because their own attributes come in between.
// Each point needs a position and a colour, but the count does not demand a certain number of
// points.
CQuirSchemaElement* TriangleElement(const CGrammar& g)
{
    using S = CQuirTriShd;
    using P = CQuirShadingPoint;
    CQuirSchemaElement* shading = Unit<S>(g, u"TriShd", kAny);
    AddCommonItems<S>(g, shading);
    AddShadingReferences<S>(g, shading);
    CQuirSchemaElement* point = Appended<S, P>(g.Element(u"Point", kAny), &S::Point);
    point->AddAttribute(g.Attr<P>(u"Pos", kRequired, &P::Pos, Convert(QUIR_CONVERT_POINT)))
        ->AddChildElement(Assigned<P, CQuirColorRef>(ColorElement(g, u"Color", kOne), &P::Color));
    shading->AddChildElement(point);
    return shading;
}

// Audio is not available in QUIR_A. Type is required but begins with k12, so a document of an
// older version does not have it and is not refused for that; the same holds for video. UnitWidth
// and UnitHeight begin with k11. The sound itself is named by the required File.
CQuirSchemaElement* AudioElement(const CGrammar& g)
{
    using A = CQuirAudio;
    CQuirSchemaElement* audio = Unit<A>(g, u"Audio", kAny, {k10, kNotA});
    AddCommonAttributes<A>(g, audio);
    audio->AddAttribute(g.Attr<A>(u"Type", kRequired, &A::Type, Convert(QUIR_CONVERT_TEXT), {k12}))
        ->AddAttribute(g.Attr<A>(u"IconType", kRequired, &A::IconType, Word(QUIR_VOCAB_AUDIO_ICON)))
        ->AddAttribute(g.Attr<A>(u"Title", kOptional, &A::Title, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<A>(u"CustomFace", kOptional, &A::CustomFace, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<A>(u"UnitWidth", kOptional, &A::UnitWidth, Convert(QUIR_CONVERT_REAL), {k11}))
        ->AddAttribute(g.Attr<A>(u"UnitHeight", kOptional, &A::UnitHeight, Convert(QUIR_CONVERT_REAL), {k11}));
    AddCommonElements<A>(g, audio);
    audio->AddChildElement(g.Value<A>(u"File", kOne, &A::File, Convert(QUIR_CONVERT_TEXT)));
    return audio;
}

// Two kinds of size stand side by side: Width and Height are integers without a version limit, and
// UnitWidth and UnitHeight are real numbers from k11 on. Poster and Border are optional objects
// added after File.
CQuirSchemaElement* VideoElement(const CGrammar& g)
{
    using V = CQuirVideo;
    using P = CQuirPoster;
    using B = CQuirVideoBorder;
    CQuirSchemaElement* video = Unit<V>(g, u"Video", kAny, {k10, kNotA});
    AddCommonAttributes<V>(g, video);
    video->AddAttribute(g.Attr<V>(u"Type", kRequired, &V::Type, Convert(QUIR_CONVERT_TEXT), {k12}))
        ->AddAttribute(g.Attr<V>(u"Title", kOptional, &V::Title, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<V>(u"Width", kOptional, &V::Width, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<V>(u"Height", kOptional, &V::Height, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<V>(u"UnitWidth", kOptional, &V::UnitWidth, Convert(QUIR_CONVERT_REAL), {k11}))
        ->AddAttribute(g.Attr<V>(u"UnitHeight", kOptional, &V::UnitHeight, Convert(QUIR_CONVERT_REAL), {k11}))
        ->AddAttribute(g.Attr<V>(u"Rotate", kOptional, &V::Rotate, Convert(QUIR_CONVERT_INTEGER)));
    AddCommonElements<V>(g, video);
    // Both children are optional, so a Poster element may be present and empty. Its object then
    // exists without an Image, which is a different state from having no poster at all.
    CQuirSchemaElement* poster = Assigned<V, P>(g.Element(u"Poster", kZeroOrOne), &V::Poster);
    poster->AddChildElement(g.Value<P>(u"Image", kZeroOrOne, &P::Image, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(g.Value<P>(u"Local", kZeroOrOne, &P::Local, Convert(QUIR_CONVERT_BOOLEAN)));
    CQuirSchemaElement* border = Assigned<V, B>(g.Element(u"Border", kZeroOrOne), &V::Border);
    border->AddChildElement(g.ObjectValue<B>(u"BS", kZeroOrOne, &B::BS, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(g.Value<B>(u"BCS", kZeroOrOne, &B::BCS, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(Assigned<B, CQuirColorRef>(ColorElement(g, u"BC", kZeroOrOne), &B::BC));
    video->AddChildElement(g.Value<V>(u"File", kOne, &V::File, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(poster)
        ->AddChildElement(border);
    return video;
}

// Makes a bare optional span and ties it to the given member. The attributes are left to
// AddSpanAttributes, because the spans in lists and members that do not pass through here need
// them too.
template <typename P>
CQuirSchemaElement* SpanElement(const CGrammar& g, const char16_t* name, std::unique_ptr<CQuirCellSpan> P::*member)
{
    return Assigned<P, CQuirCellSpan>(g.Element(name, kZeroOrOne), member);
}

// Width and Height are required for all spans. With placed set, X and Y are required as well: the
// header, footer, column and SpanEx spans say where they lie, while the plain Span of a cell gives
// only its size.
void AddSpanAttributes(const CGrammar& g, CQuirSchemaElement* span, bool placed)
{
    using S = CQuirCellSpan;
    span->AddAttribute(g.Attr<S>(u"Width", kRequired, &S::Width, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<S>(u"Height", kRequired, &S::Height, Convert(QUIR_CONVERT_INTEGER)));
    if (placed)
        span->AddAttribute(g.Attr<S>(u"X", kRequired, &S::X, Convert(QUIR_CONVERT_INTEGER)))
            ->AddAttribute(g.Attr<S>(u"Y", kRequired, &S::Y, Convert(QUIR_CONVERT_INTEGER)));
}

// Adds the content of a unit that holds a layout of its own: a table, a table cell or a composite
// unit. The content is required once and attached to its owner, and the owner's class P has to be
// the class of the element under which the result is hung.
template <typename P>
CQuirSchemaElement* UnitContent(const CGrammar& g, std::unique_ptr<CQuirContent> P::*member)
{
    CQuirSchemaElement* content = Assigned<P, CQuirContent>(ContentElement(g, kOne), member);
    return AttachTo<CQuirContent, P>(content);
}

// Builds the table from the inside out: spans, cell, row, and last the table itself. Rows and
// cells are required at least once each and are attached to their parent. The table and each cell
// have a content of their own. The whole element begins with k11 and is closed to QUIR_A.
CQuirSchemaElement* TableElement(const CGrammar& g)
{
    using T = CQuirTable;
    using I = CQuirTableInfo;
    CQuirSchemaElement* table = Unit<T>(g, u"Table", kAny, {k11, kNotA});
    AddCommonAttributes<T>(g, table);
    table->AddAttribute(g.Attr<T>(u"Width", kRequired, &T::Width, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<T>(u"Height", kRequired, &T::Height, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<T>(u"GridV", kRequired, &T::GridV, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<T>(u"GridH", kRequired, &T::GridH, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.ObjectAttr<T>(u"GridVGroup", kOptional, &T::GridVGroup, Convert(QUIR_CONVERT_NUMBER_ARRAY)))
        ->AddAttribute(g.ObjectAttr<T>(u"GridHGroup", kOptional, &T::GridHGroup, Convert(QUIR_CONVERT_NUMBER_ARRAY)));
    AddCommonElements<T>(g, table);
    CQuirSchemaElement* info = Assigned<T, I>(g.Element(u"TableInfo", kZeroOrOne), &T::TableInfo);
    // The four parts differ only in name and member. Building each entry with std::pair turns the
    // literals, which have different lengths, into plain pointers, so all four entries get the
    // same type and can stand in one braced list. Each pass makes a new span, as one element can
    // be tied to only one member.
    for (auto [name, member] : {std::pair{u"Header", &I::Header}, std::pair{u"Footer", &I::Footer},
                                std::pair{u"FirstCol", &I::FirstCol}, std::pair{u"LastCol", &I::LastCol}}) {
        CQuirSchemaElement* span = SpanElement<I>(g, name, member);
        AddSpanAttributes(g, span, true);
        info->AddChildElement(span);
    }
    using R = CQuirRow;
    using C = CQuirCell;
    using S = CQuirSpans;
    CQuirSchemaElement* row = AttachTo<R, T>(Appended<T, R>(g.Element(u"Row", kOneOrMore), &T::Row));
    CQuirSchemaElement* cell = AttachTo<C, R>(Appended<R, C>(g.Element(u"Cell", kOneOrMore), &R::Cell));
    // Spans is optional, but if it is there it must have one Span with the size; SpanEx entries
    // may follow in any number, and these also carry a position. A cell without Spans has no such
    // object.
    CQuirSchemaElement* spans = Assigned<C, S>(g.Element(u"Spans", kZeroOrOne), &C::Spans);
    CQuirSchemaElement* span = InMember<S>(g.Element(u"Span", kOne), &S::Span);
    AddSpanAttributes(g, span, false);
    CQuirSchemaElement* spanEx = Copied<S, CQuirCellSpan>(g.Element(u"SpanEx", kAny), &S::SpanEx);
    AddSpanAttributes(g, spanEx, true);
    spans->AddChildElement(span)->AddChildElement(spanEx);
    cell->AddAttribute(g.Attr<C>(u"Class", kOptional, &C::Class, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<C>(u"StartGridV", kRequired, &C::StartGridV, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(spans)
        ->AddChildElement(UnitContent<C>(g, &C::Content));
    row->AddAttribute(g.Attr<R>(u"RowNum", kOptional, &R::RowNum, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<R>(u"MaxHeight", kOptional, &R::MaxHeight, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<R>(u"StartGridH", kRequired, &R::StartGridH, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(cell);
    table->AddChildElement(g.Value<T>(u"Title", kZeroOrOne, &T::Title, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(g.Value<T>(u"Description", kZeroOrOne, &T::Description, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(info)
        ->AddChildElement(UnitContent<T>(g, &T::Content))
        ->AddChildElement(row);
    return table;
}

// An optional reference to a named node, such as the thumbnail or the substitute of a unit. The
// converter is made anew for each call and is typed to CQuirNamedNode, so the member must hold
// that class.
template <typename P>
CQuirSchemaElement* NamedValue(const CGrammar& g, const char16_t* name, std::unique_ptr<CQuirNamedNode> P::*member,
                               Since since = {})
{
    return g.ObjectValue<P>(name, kZeroOrOne, member, new CDataReferenceConverter<CQuirNamedNode>(), since);
}

// A composite unit needs a size and a content; resources, thumbnail, substitute, function and mask
// are optional. The mask can be given as an Image or as an AlphaArray. In QUIR_A only the array is
// left, because Image and Function are closed there.
CQuirSchemaElement* CompositeElement(const CGrammar& g)
{
    using U = CQuirCompositeGraphicUnit;
    using M = CQuirMask;
    using A = CQuirAlphaArray;
    CQuirSchemaElement* unit = Unit<U>(g, u"CompositeGraphicUnit", kAny);
    AddCommonAttributes<U>(g, unit);
    unit->AddAttribute(g.Attr<U>(u"Width", kRequired, &U::Width, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<U>(u"Height", kRequired, &U::Height, Convert(QUIR_CONVERT_REAL)));
    AddCommonElements<U>(g, unit);
    CQuirSchemaElement* mask = Assigned<U, M>(g.Element(u"Mask", kZeroOrOne), &U::Mask);
    CQuirSchemaElement* alpha = Assigned<M, A>(g.Element(u"AlphaArray", kZeroOrOne), &M::AlphaArray);
    // The size of the alpha array became mandatory with k12. Under k11 the kind is kOptional, so
    // an array without Width or Height is still accepted, and users of A::Width and A::Height have
    // to allow for their absence. BitsPerChannel and Data are required in both cases.
    const int32_t sizeKind = g.Version() >= k12 ? kRequired : kOptional;
    alpha->AddAttribute(g.Attr<A>(u"Width", sizeKind, &A::Width, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.Attr<A>(u"Height", sizeKind, &A::Height, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.Attr<A>(u"BitsPerChannel", kRequired, &A::BitsPerChannel, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.Attr<A>(u"Data", kRequired, &A::Data, Convert(QUIR_CONVERT_TEXT)));
    mask->AddChildElement(g.Value<M>(u"Image", kZeroOrOne, &M::Image, Convert(QUIR_CONVERT_INTEGER), {k10, kNotA}))
        ->AddChildElement(alpha);
    unit->AddChildElement(g.Value<U>(u"Res", kZeroOrOne, &U::Res, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(NamedValue<U>(g, u"Thumbnail", &U::Thumbnail))
        ->AddChildElement(NamedValue<U>(g, u"Substitution", &U::Substitution))
        ->AddChildElement(g.Value<U>(u"Function", kZeroOrOne, &U::Function, Convert(QUIR_CONVERT_INTEGER), {k10, kNotA}))
        ->AddChildElement(mask)
        ->AddChildElement(UnitContent<U>(g, &U::Content));
    return unit;
}

// The count comes from the caller, because it depends on the version. All four size attributes are
// optional: Width and Height are integers, UnitWidth and UnitHeight real numbers.
CQuirSchemaElement* ImageElement(const CGrammar& g, int32_t kind)
{
    using I = CQuirImage;
    using D = CQuirImageData;
    using X = CQuirImageFileEx;
    CQuirSchemaElement* image = Unit<I>(g, u"Image", kind);
    AddCommonAttributes<I>(g, image);
    image->AddAttribute(g.Attr<I>(u"Width", kOptional, &I::Width, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<I>(u"Height", kOptional, &I::Height, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<I>(u"UnitWidth", kOptional, &I::UnitWidth, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<I>(u"UnitHeight", kOptional, &I::UnitHeight, Convert(QUIR_CONVERT_REAL)));
    AddCommonElements<I>(g, image);
    // Data is required and lies in the image object itself. Within it a file can be named directly
    // with ImageFile or, with ImageFileEx, by a BaseRef and an Index, in which case the colour
    // space has to be given as well. Both children are optional, so the counts alone do not say
    // which form was used.
    CQuirSchemaElement* data = InMember<I>(g.Element(u"Data", kOne), &I::Data);
    CQuirSchemaElement* file = g.Element(u"ImageFile", kZeroOrOne);
    Assigned<D, CQuirImageFile>(file, &D::ImageFile);
    file->SetConverter(new CDataReferenceConverter<CQuirImageFile>());
    CQuirSchemaElement* fileEx = Assigned<D, X>(g.Element(u"ImageFileEx", kZeroOrOne), &D::ImageFileEx);
    fileEx->AddAttribute(g.Attr<X>(u"BaseRef", kRequired, &X::BaseRef, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<X>(u"Index", kRequired, &X::Index, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<X>(u"ColorSpace", kRequired, &X::ColorSpace, Convert(QUIR_CONVERT_INTEGER)));
    data->AddChildElement(file)->AddChildElement(fileEx);
    image->AddChildElement(NamedValue<I>(g, u"Substitution", &I::Substitution))->AddChildElement(data);
    return image;
}

// One colour space, identified by a required ID. Profile is a reference to a named node, not a
// text. Because the count is kOneOrMore, a ColorSpaces container without a single entry does not
// fit.
CQuirSchemaElement* ColorSpaceElement(const CGrammar& g)
{
    using C = CQuirColorSpace;
    using P = CQuirPalette;
    CQuirSchemaElement* space = Unit<C>(g, u"ColorSpace", kOneOrMore);
    // The palette is optional but is tied with InMember, as a part of the colour space and not as
    // a separately assigned object. If present, it needs its Count and at least one CV.
    CQuirSchemaElement* palette = InMember<C>(g.Element(u"Palette", kZeroOrOne), &C::Palette);
    palette->AddAttribute(g.Attr<P>(u"Count", kRequired, &P::Count, Convert(QUIR_CONVERT_COUNT)))
        ->AddChildElement(g.ListValue<P>(u"CV", kOneOrMore, &P::CV, Convert(QUIR_CONVERT_COLOR)));
    space->AddAttribute(g.Attr<C>(u"ID", kRequired, &C::ID, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<C>(u"Type", kRequired, &C::Type, Word(QUIR_VOCAB_COLOUR_SPACE_TYPE)))
        ->AddAttribute(g.Attr<C>(u"BitsPerComponent", kOptional, &C::BitsPerComponent, Convert(QUIR_CONVERT_COUNT)))
        ->AddAttribute(g.ObjectAttr<C>(u"Profile", kOptional, &C::Profile, new CDataReferenceConverter<CQuirNamedNode>()))
        ->AddChildElement(palette);
    return space;
}

// Apart from the ID, a drawing parameter may leave out everything, and Relative can name another
// one by number. Join and Cap share a single code table, so a change to that table affects both.
// MiterLimit begins with k12.
CQuirSchemaElement* DrawParamElement(const CGrammar& g)
{
    using D = CQuirDrawParam;
    CQuirSchemaElement* param = Unit<D>(g, u"DrawParam", kOneOrMore);
    param->AddAttribute(g.Attr<D>(u"ID", kRequired, &D::ID, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<D>(u"Relative", kOptional, &D::Relative, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(g.Value<D>(u"ColorSpace", kZeroOrOne, &D::ColorSpace, Convert(QUIR_CONVERT_INTEGER)))
        ->AddChildElement(Assigned<D, CQuirColorRef>(ColorElement(g, u"FillColor", kZeroOrOne), &D::FillColor))
        ->AddChildElement(Assigned<D, CQuirColorRef>(ColorElement(g, u"StrokeColor", kZeroOrOne), &D::StrokeColor))
        ->AddChildElement(g.Value<D>(u"Width", kZeroOrOne, &D::Width, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(g.Value<D>(u"Join", kZeroOrOne, &D::Join, Code(QUIR_CODES_LINE_CAP_JOIN)))
        ->AddChildElement(g.Value<D>(u"Dash", kZeroOrOne, &D::Dash, Convert(QUIR_CONVERT_DASH)))
        ->AddChildElement(g.Value<D>(u"Cap", kZeroOrOne, &D::Cap, Code(QUIR_CODES_LINE_CAP_JOIN)))
        ->AddChildElement(g.Value<D>(u"MiterLimit", kZeroOrOne, &D::MiterLimit, Convert(QUIR_CONVERT_REAL), {k12}));
    return param;
}

// Builds a font from three optional parts besides its own attributes: the embedded data, the width
// table and the descriptor. FontName is required on the font and again in the Base of the embedded
// data; FamilyName, Italic and Weight are repeated there too, and the two sets are stored
// separately.
CQuirSchemaElement* FontElement(const CGrammar& g, int32_t kind)
{
    using F = CQuirFont;
    using E = CQuirEmbeddedFont;
    using B = CQuirFontBase;
    using X = CQuirFontFileEx;
    using W = CQuirWidthTable;
    using D = CQuirFontDescriptor;
    CQuirSchemaElement* font = Unit<F>(g, u"Font", kind);
    // The subset decides the count. In QUIR_A each font must bring its embedded data; elsewhere it
    // may rely on its name alone. FontFile and FontFileEx below are two ways to name that data and
    // are optional even when EmbeddedFont is required.
    CQuirSchemaElement* embedded =
        Assigned<F, E>(g.Element(u"EmbeddedFont", g.IsSubsetA() ? kOne : kZeroOrOne), &F::EmbeddedFont);
    CQuirSchemaElement* base = InMember<E>(g.Element(u"Base", kOne), &E::Base);
    base->AddAttribute(g.Attr<B>(u"FontName", kRequired, &B::FontName, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<B>(u"FamilyName", kOptional, &B::FamilyName, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<B>(u"Italic", kOptional, &B::Italic, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<B>(u"Weight", kOptional, &B::Weight, Convert(QUIR_CONVERT_INTEGER)));
    CQuirSchemaElement* fileEx = InMember<E>(g.Element(u"FontFileEx", kZeroOrOne), &E::FontFileEx);
    fileEx->AddAttribute(g.Attr<X>(u"BaseRef", kRequired, &X::BaseRef, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<X>(u"Index", kRequired, &X::Index, Convert(QUIR_CONVERT_INTEGER)));
    embedded->AddChildElement(base)
        ->AddChildElement(g.Value<E>(u"FontFile", kZeroOrOne, &E::FontFile, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(fileEx);
    // The width table is the one part of the font that is attached to it and has a check of its
    // own. Widths and VMetrics are kept as text at this stage, while DefaultVMetrics is converted
    // to a number array.
    CQuirSchemaElement* widths = Assigned<F, W>(g.Element(u"WidthTable", kZeroOrOne), &F::WidthTable);
    AttachTo<W, F>(widths);
    Checked<W>(widths);
    widths->AddAttribute(g.Attr<W>(u"DefaultWidth", kOptional, &W::DefaultWidth, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.ObjectAttr<W>(u"DefaultVMetrics", kOptional, &W::DefaultVMetrics, Convert(QUIR_CONVERT_NUMBER_ARRAY)))
        ->AddChildElement(g.ObjectValue<W>(u"Widths", kZeroOrOne, &W::Widths, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(g.ObjectValue<W>(u"VMetrics", kZeroOrOne, &W::VMetrics, Convert(QUIR_CONVERT_TEXT)));
    CQuirSchemaElement* descriptor = Assigned<F, D>(g.Element(u"FontDescriptor", kZeroOrOne, {k11}), &F::FontDescriptor);
    descriptor->AddAttribute(g.Attr<D>(u"FixedPitch", kRequired, &D::FixedPitch, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<D>(u"Serif", kRequired, &D::Serif, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<D>(u"Italic", kOptional, &D::Italic, Convert(QUIR_CONVERT_BOOLEAN), {k12}));
    font->AddAttribute(g.Attr<F>(u"ID", kRequired, &F::ID, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<F>(u"FontName", kRequired, &F::FontName, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<F>(u"FamilyName", kOptional, &F::FamilyName, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<F>(u"Italic", kOptional, &F::Italic, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<F>(u"Weight", kOptional, &F::Weight, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<F>(u"UnicodeText", kOptional, &F::UnicodeText, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<F>(u"Encoding", kOptional, &F::Encoding, Word(QUIR_VOCAB_FONT_ENCODING), {k11}))
        ->AddChildElement(embedded)
        ->AddChildElement(widths)
        ->AddChildElement(descriptor);
    return font;
}

// Font and image clusters have the same shape, an ID and a BaseLoc, both required, so only the
// class and the element name vary. The count allows a container to have none.
template <typename C>
CQuirSchemaElement* ClusterElement(const CGrammar& g, const char16_t* name)
{
    CQuirSchemaElement* cluster = Unit<C>(g, name, kAny);
    cluster->AddAttribute(g.Attr<C>(u"ID", kRequired, &C::ID, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<C>(u"BaseLoc", kRequired, &C::BaseLoc, Convert(QUIR_CONVERT_TEXT)));
    return cluster;
}

// A script has a required ID, language and code. Include refers to other scripts by number and may
// repeat; the entries are kept in the order in which they are read.
CQuirSchemaElement* ScriptElement(const CGrammar& g)
{
    using S = CQuirScript;
    CQuirSchemaElement* script = Unit<S>(g, u"Script", kOneOrMore);
    // The list holds plain integers, so the object behind an Include element is the number itself.
    // An Include with RefID 7 adds 7 to S::Include.
    CQuirSchemaElement* include = Copied<S, int32_t>(g.Element(u"Include", kAny), &S::Include);
    CQuirSchemaAttribute* reference = g.Attribute(u"RefID", kRequired);
    // There is no member to point to inside an integer, so CSelfAccessor hands the parent object
    // on as the storage. The converter must therefore be the one for integers.
    reference->SetAccessor(new CSelfAccessor());
    reference->SetConverter(Convert(QUIR_CONVERT_INTEGER));
    include->AddAttribute(reference);
    script->AddAttribute(g.Attr<S>(u"ID", kRequired, &S::ID, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.Attr<S>(u"LanguageType", kRequired, &S::LanguageType, Word(QUIR_VOCAB_SCRIPT_LANGUAGE)))
        ->AddChildElement(include)
        ->AddChildElement(g.Value<S>(u"Code", kOne, &S::Code, Convert(QUIR_CONVERT_TEXT)));
    return script;
}

// Form controls.
CQuirSchemaElement* ItemsElement(const CGrammar& g, std::unique_ptr<CQuirItems> CQuirChoiceControl::*member,
                                 bool listBox)
{
    using I = CQuirItems;
    using N = CQuirNameValue;
    CQuirSchemaElement* items = g.Element(u"Items", kOne);
    // The member is declared in the base class CQuirChoiceControl, but the parent at run time is a
    // list box or a drop-down list. Naming that class in Assigned makes the void pointer be read
    // as what it is. The flag must therefore agree with the control under which the items are
    // placed.
    if (listBox)
        Assigned<CQuirListBox, I>(items, member);
    else
        Assigned<CQuirDropdownList, I>(items, member);
    // As with CustomInfo, the pair class is used under other names: ItemText fills First and
    // ItemValue fills Second. Here the value may be missing, and at least one item is required.
    CQuirSchemaElement* item = Appended<I, N>(g.Element(u"Item", kOneOrMore), &I::Item);
    item->AddAttribute(g.Attr<N>(u"ItemText", kRequired, &N::First, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<N>(u"ItemValue", kOptional, &N::Second, Convert(QUIR_CONVERT_TEXT)));
    items->AddAttribute(g.Attr<I>(u"ItemHeight", kRequired, &I::ItemHeight, Convert(QUIR_CONVERT_REAL)))
        ->AddChildElement(item);
    return items;
}

// The text style is optional in the controls, in contrast to the ControlStyle of the forms part,
// where it is required. T must have a TextStyle member.
template <typename T>
CQuirSchemaElement* StyledText(const CGrammar& g)
{
    return Assigned<T, CQuirTextStyle>(TextStyleElement(g, kZeroOrOne), &T::TextStyle);
}

// The common start of the controls: a resource element with the items that AddControlItems gives
// to each. The callers then add what is special to their kind, such as a binding or a frame.
template <typename T>
CQuirSchemaElement* Control(const CGrammar& g, const char16_t* name, int32_t kind = kAny)
{
    CQuirSchemaElement* control = Unit<T>(g, name, kind);
    AddControlItems<T>(g, control);
    return control;
}

// Drop-down list and list box differ in one attribute and in the owner of their items; the
// binding, the input field's border and background and the text style are the same. T and listBox
// state the same fact twice and have to agree, because the flag chooses the class that is used to
// reach the members.
template <typename T>
CQuirSchemaElement* ChoiceControl(const CGrammar& g, const char16_t* name, bool listBox)
{
    CQuirSchemaElement* control = Control<T>(g, name);
    AddBinding<T>(g, control);
    // An ordinary if compiles both branches for both classes. That is why they name CQuirListBox
    // and CQuirDropdownList and not T, whose members would have to include MultipleSelection and
    // ReadOnly in either case.
    if (listBox)
        control->AddAttribute(g.Attr<CQuirListBox>(u"MultipleSelection", kOptional, &CQuirListBox::MultipleSelection,
                                                   Convert(QUIR_CONVERT_BOOLEAN)));
    else
        control->AddAttribute(g.Attr<CQuirDropdownList>(u"ReadOnly", kOptional, &CQuirDropdownList::ReadOnly,
                                                        Convert(QUIR_CONVERT_BOOLEAN)));
    CQuirSchemaElement* border = BorderElement(g, u"InputFieldBorder", kZeroOrOne);
    Assigned<T, CQuirBorder>(border, &T::InputFieldBorder);
    AttachTo<CQuirBorder, T>(border);
    control->AddChildElement(ItemsElement(g, &CQuirChoiceControl::Items, listBox))
        ->AddChildElement(border)
        ->AddChildElement(Assigned<T, CQuirBackground>(BackgroundElement(g, u"InputFieldBackground", kZeroOrOne),
                                                       &T::InputFieldBackground))
        ->AddChildElement(StyledText<T>(g));
    return control;
}

// Builds all control kinds and hangs them into the one Controls container, which is passed in and
// must already be tied to the resource part. Each kind is made with Control and then completed
// with its own attributes; the joining happens in one chain at the end.
void AddControls(const CGrammar& g, CQuirSchemaElement* group)
{
    using B = CQuirButton;
    // The button is the only control here with neither a binding nor a required Binding attribute,
    // so it carries no value of its own in this grammar.
    CQuirSchemaElement* button = Control<B>(g, u"Button");
    button->AddAttribute(g.Attr<B>(u"Highlighting", kOptional, &B::Highlighting, Word(QUIR_VOCAB_BUTTON_HIGHLIGHTING)));

    using I = CQuirImageField;
    CQuirSchemaElement* image = Control<I>(g, u"ImageField");
    AddBinding<I>(g, image);
    image->AddAttribute(g.Attr<I>(u"ScaleToFit", kOptional, &I::ScaleToFit, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<I>(u"Anisotropic", kOptional, &I::Anisotropic, Convert(QUIR_CONVERT_BOOLEAN)));
    AddUserInterfaceFrame<I>(g, image);

    using C = CQuirCheckBox;
    CQuirSchemaElement* check = Control<C>(g, u"CheckBox");
    // The values for the on, off and neutral states are separate optional texts, so a check box
    // may allow the neutral state without naming a value for it.
    AddBinding<C>(g, check);
    check->AddAttribute(g.Attr<C>(u"Shape", kOptional, &C::Shape, Word(QUIR_VOCAB_CHECK_BOX_SHAPE)))
        ->AddAttribute(g.Attr<C>(u"Mark", kOptional, &C::Mark, Word(QUIR_VOCAB_CHECK_BOX_MARK)))
        ->AddAttribute(g.Attr<C>(u"AllowNeutral", kOptional, &C::AllowNeutral, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<C>(u"OnValue", kOptional, &C::OnValue, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<C>(u"OffValue", kOptional, &C::OffValue, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<C>(u"NeutralValue", kOptional, &C::NeutralValue, Convert(QUIR_CONVERT_TEXT)));
    AddUserInterfaceFrame<C>(g, check);

    using R = CQuirRadioGroup;
    using O = CQuirRadio;
    // The trailing underscore keeps this element apart from the parameter group, which is the
    // container that receives it. The radio buttons hang below this element, and only the
    // RadioGroup goes into the container.
    CQuirSchemaElement* group_ = Control<R>(g, u"RadioGroup");
    // A radio button is stored in its group and not in the resource container, so it cannot be
    // made with Unit. Appended, ResourceStart and Checked are applied one by one with
    // CQuirRadioGroup as the parent. It still receives the common control items and a frame.
    CQuirSchemaElement* radio = g.Element(u"Radio", kOneOrMore);
    Appended<R, O>(radio, &R::Radio);
    ResourceStart<O, R>(radio);
    Checked<O>(radio);
    AddControlItems<O>(g, radio);
    radio->AddAttribute(g.Attr<O>(u"UIBoundary", kRequired, &O::UIBoundary, Convert(QUIR_CONVERT_BOX)))
        ->AddAttribute(g.Attr<O>(u"Pos", kRequired, &O::Pos, Convert(QUIR_CONVERT_POINT)))
        ->AddAttribute(g.Attr<O>(u"Value", kRequired, &O::Value, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<O>(u"Shape", kOptional, &O::Shape, Word(QUIR_VOCAB_RADIO_SHAPE)))
        ->AddAttribute(g.Attr<O>(u"Mark", kOptional, &O::Mark, Word(QUIR_VOCAB_RADIO_MARK)));
    AddUserInterfaceFrame<O>(g, radio);
    // The binding belongs to the group and is required, since the buttons share it; each button
    // adds only its own Value. The other bound controls get theirs from AddBinding.
    group_->AddAttribute(g.Attr<R>(u"Binding", kRequired, &R::Binding, Convert(QUIR_CONVERT_TEXT)))
        ->AddChildElement(radio);

    using T = CQuirTextField;
    CQuirSchemaElement* field = Control<T>(g, u"TextField");
    AddBinding<T>(g, field);
    field->AddAttribute(g.Attr<T>(u"EchoChar", kOptional, &T::EchoChar, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"ReadOnly", kOptional, &T::ReadOnly, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"NumberOnly", kOptional, &T::NumberOnly, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"MultipleLine", kOptional, &T::MultipleLine, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"Vertical", kOptional, &T::Vertical, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"RightToLeft", kOptional, &T::RightToLeft, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"LineSpacing", kOptional, &T::LineSpacing, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<T>(u"MaxChars", kOptional, &T::MaxChars, Convert(QUIR_CONVERT_INTEGER)));
    // The frame is added before the text style, so the style comes last among the children of the
    // field. The rich text field below has a frame but no text style.
    AddUserInterfaceFrame<T>(g, field);
    field->AddChildElement(StyledText<T>(g));

    using X = CQuirRichTextField;
    CQuirSchemaElement* rich = Control<X>(g, u"RichTextField");
    AddBinding<X>(g, rich);
    rich->AddAttribute(g.Attr<X>(u"ContentType", kOptional, &X::ContentType, Word(QUIR_VOCAB_RICH_TEXT_CONTENT)))
        ->AddAttribute(g.Attr<X>(u"ReadOnly", kOptional, &X::ReadOnly, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<X>(u"MultipleLine", kOptional, &X::MultipleLine, Convert(QUIR_CONVERT_BOOLEAN)));
    AddUserInterfaceFrame<X>(g, rich);

    group->AddChildElement(button)
        ->AddChildElement(image)
        ->AddChildElement(check)
        ->AddChildElement(group_)
        ->AddChildElement(field)
        ->AddChildElement(rich)
        ->AddChildElement(ChoiceControl<CQuirDropdownList>(g, u"DropdownList", false))
        ->AddChildElement(ChoiceControl<CQuirListBox>(g, u"ListBox", true));
}

// A container of Res: its group object is appended to the part.
CQuirSchemaElement* Container(const CGrammar& g, const char16_t* name, Since since = {})
{
    // Containers of one name may repeat, and each adds a further Group to CQuirResPart::Groups, so
    // the resources of a kind can be spread over several groups. The same class serves all names,
    // from ColorSpaces to Scripts.
    CQuirSchemaElement* group = g.Element(name, kAny, since);
    return Appended<CQuirResPart, Group>(group, &CQuirResPart::Groups);
}

}  // namespace

// Builds the grammar of a resource part, read into a CQuirResPart. Each container gets the
// elements of its kind, and the limits on a container also cover what lies inside it. The order of
// the chain is the order in which the containers are added: what drawing refers to comes first,
// then the units, then functions, controls and scripts.
CQuirSchemaElement* BuildResourceRoot(CQuirSchema& schema)
{
    CGrammar g(schema);
    // Applies to Font and Image. Before k11 a Fonts or Images container must have at least one of
    // them; from k11 on the count may be zero, so a container can hold clusters alone.
    const int32_t listKind = g.Version() < k11 ? kOneOrMore : kAny;
    CQuirSchemaElement* res = g.Element(u"Res", kOne);
    res->AddAttribute(g.Attr<CQuirResPart>(u"BaseLoc", kRequired, &CQuirResPart::BaseLoc, Convert(QUIR_CONVERT_TEXT)));
    // AddChildElement returns the container it was called on, not the child, so the inner call can
    // fill a container and pass it straight on to the outer one.
    res->AddChildElement(Container(g, u"ColorSpaces")->AddChildElement(ColorSpaceElement(g)))
        ->AddChildElement(Container(g, u"DrawParams")->AddChildElement(DrawParamElement(g)))
        ->AddChildElement(Container(g, u"Fonts")
                              ->AddChildElement(ClusterElement<CQuirEmbeddedFontCluster>(g, u"EmbeddedFontCluster"))
                              ->AddChildElement(FontElement(g, listKind)))
        ->AddChildElement(Container(g, u"Texts")->AddChildElement(TextElement(g)))
        ->AddChildElement(Container(g, u"Paths")->AddChildElement(PathElement(g)))
        ->AddChildElement(Container(g, u"Images")
                              ->AddChildElement(ClusterElement<CQuirImageFileCluster>(g, u"ImageFileCluster"))
                              ->AddChildElement(ImageElement(g, listKind)))
        ->AddChildElement(Container(g, u"Shadings")
                              ->AddChildElement(AxialElement(g))
                              ->AddChildElement(RadialElement(g))
                              ->AddChildElement(TriangleElement(g)))
        ->AddChildElement(Container(g, u"Patterns")->AddChildElement(PatternElement(g)))
        ->AddChildElement(Container(g, u"Media", {k10, kNotA})->AddChildElement(AudioElement(g))->AddChildElement(VideoElement(g)))
        ->AddChildElement(Container(g, u"Tables", {k11, kNotA})->AddChildElement(TableElement(g)))
        ->AddChildElement(Container(g, u"CompositeGraphicUnits")->AddChildElement(CompositeElement(g)));
    // The functions the builder writes for shadings and composite units are
    // accepted; no model class holds them yet.
    CQuirSchemaElement* functions = g.Ignored(u"Functions", kAny, {k10, kNotA});
    // The child is kept only as a shape: its ID must be there but is dropped, and the element has
    // no member to fill. The integer values of Function in shadings and composite units are still
    // stored, so they name an ID that the model cannot look up.
    functions->AddChildElement(g.Element(u"Function", kOneOrMore)->AddAttribute(g.Dropped(u"ID", kRequired)));
    res->AddChildElement(functions);
    CQuirSchemaElement* controls = Container(g, u"Controls", {k11, kFull});
    // The container is made and tied first and then filled through the pointer, since AddControls
    // returns nothing and cannot stand in the chain like the other builders. Controls and Scripts
    // are both open only to the full subset, the first from k11 and the second from k12.
    AddControls(g, controls);
    res->AddChildElement(controls)->AddChildElement(
        Container(g, u"Scripts", {k12, kFull})->AddChildElement(ScriptElement(g)));
    return res;
}

}  // namespace quir_grammar
