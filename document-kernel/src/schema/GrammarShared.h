#pragma once
// Builders shared by the grammars of several parts, and the templates that
// give every graphic unit and control its common items.
#include "model/QuirControls.h"
#include "schema/GrammarBuilder.h"

namespace quir_grammar {

// The path operations of a path (Path) or of an action's region (Area).
void AddPathOperations(const CGrammar& g, CQuirSchemaElement* path, bool region);

// Annot with Galleries, and CustomObject with Property, bound to T.
CQuirSchemaElement* AnnotElement(const CGrammar& g);
CQuirSchemaElement* CustomObjectElement(const CGrammar& g);

// ID, Name, Invisible, Alpha, Actions, Annot, CustomObject of a unit T.
template <typename T>
void AddCommonAttributes(const CGrammar& g, CQuirSchemaElement* unit)
{
    unit->AddAttribute(g.Attr<T>(u"ID", kRequired, &T::ID, Convert(QUIR_CONVERT_INTEGER)))
        ->AddAttribute(g.ObjectAttr<T>(u"Name", kOptional, &T::Name, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<T>(u"Invisible", kOptional, &T::Invisible, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"Alpha", kOptional, &T::Alpha, Convert(QUIR_CONVERT_SINGLE_REAL)));
}

template <typename T>
void AddCommonElements(const CGrammar& g, CQuirSchemaElement* unit)
{
    CQuirSchemaElement* actions = ActionsElement(g, kZeroOrOne);
    Assigned<T, CQuirActions>(actions, &T::Actions);
    AttachTo<CQuirActions, T>(actions);
    CQuirSchemaElement* annot = AnnotElement(g);
    Assigned<T, CQuirAnnot>(annot, &T::Annot);
    AttachTo<CQuirAnnot, T>(annot);
    CQuirSchemaElement* custom = CustomObjectElement(g);
    Appended<T, CQuirCustomObject>(custom, &T::CustomObject);
    unit->AddChildElement(actions)->AddChildElement(annot)->AddChildElement(custom);
}

// The common items, then (controls) Width to PromptText and Caption, Border,
// Background: attributes first, then elements.
template <typename T>
void AddCommonItems(const CGrammar& g, CQuirSchemaElement* unit)
{
    AddCommonAttributes<T>(g, unit);
    AddCommonElements<T>(g, unit);
}

template <typename T>
void AddControlItems(const CGrammar& g, CQuirSchemaElement* control)
{
    AddCommonAttributes<T>(g, control);
    control->AddAttribute(g.Attr<T>(u"Width", kRequired, &T::Width, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<T>(u"Height", kRequired, &T::Height, Convert(QUIR_CONVERT_REAL)))
        ->AddAttribute(g.Attr<T>(u"Disabled", kOptional, &T::Disabled, Convert(QUIR_CONVERT_BOOLEAN)))
        ->AddAttribute(g.Attr<T>(u"StyleName", kOptional, &T::StyleName, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<T>(u"PromptText", kOptional, &T::PromptText, Convert(QUIR_CONVERT_TEXT)));
    AddCommonElements<T>(g, control);
    CQuirSchemaElement* caption = g.Element(u"Caption", kOne);
    InMember<T>(caption, &T::Caption);
    AttachTo<CQuirControlCaption, T>(caption);
    CQuirSchemaElement* text = PageObjectElement(g, u"TextObj", kAny);
    Appended<CQuirControlCaption, CQuirPageObject>(text, &CQuirControlCaption::TextObj);
    AttachTo<CQuirPageObject, CQuirControlCaption>(text);
    caption->AddChildElement(text);
    CQuirSchemaElement* border = BorderElement(g, u"Border", kZeroOrOne);
    Assigned<T, CQuirBorder>(border, &T::Border);
    AttachTo<CQuirBorder, T>(border);
    CQuirSchemaElement* background = BackgroundElement(g, u"Background", kZeroOrOne);
    Assigned<T, CQuirBackground>(background, &T::Background);
    control->AddChildElement(caption)->AddChildElement(border)->AddChildElement(background);
}

// Binding and UIBoundary of the controls bound to form data.
template <typename T>
void AddBinding(const CGrammar& g, CQuirSchemaElement* control)
{
    control->AddAttribute(g.Attr<T>(u"Binding", kRequired, &T::Binding, Convert(QUIR_CONVERT_TEXT)))
        ->AddAttribute(g.Attr<T>(u"UIBoundary", kRequired, &T::UIBoundary, Convert(QUIR_CONVERT_BOX)));
}

// UIBorder and UIBackground.
template <typename T>
void AddUserInterfaceFrame(const CGrammar& g, CQuirSchemaElement* control)
{
    CQuirSchemaElement* border = BorderElement(g, u"UIBorder", kZeroOrOne);
    Assigned<T, CQuirBorder>(border, &T::UIBorder);
    AttachTo<CQuirBorder, T>(border);
    CQuirSchemaElement* background = BackgroundElement(g, u"UIBackground", kZeroOrOne);
    Assigned<T, CQuirBackground>(background, &T::UIBackground);
    control->AddChildElement(border)->AddChildElement(background);
}

// A resource read into a group: factory, resource start hook, completion
// check and the append into the group's list.
template <typename T, typename Group = CQuirResourceGroup>
CQuirSchemaElement* AsResource(CQuirSchemaElement* element)
{
    Appended<Group, T>(element, &Group::Items);
    ResourceStart<T, Group>(element);
    Checked<T>(element);
    return element;
}

}  // namespace quir_grammar
