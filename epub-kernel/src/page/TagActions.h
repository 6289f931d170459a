#pragma once
// The tag actions: what an element of the body does at its start and end.
// One object per tag, made with the vocabulary; all page state is the parser's.
#include "style/StyleValues.h"
#include "style/Vocabulary.h"

// Blocks, lists, list items, tables and their parts, br, hr, ruby: a marker
// piece of `kind` at the start and of kind + 1 at the end (none for breaks).
class CEKCtrlPieceTagAction final : public CEKXMLTagActionBase {
public:
    CEKCtrlPieceTagAction(int32_t tagId, int32_t kind) : CEKXMLTagActionBase(tagId), m_kind(kind) {}
    void OnStart(CJOVBookPageParser* parser, const char16_t** attributes) override;
    void OnEnd(CJOVBookPageParser* parser) override;
    int32_t Kind() const { return m_kind; }

private:
    int32_t m_kind;
};

// Inline phrases: their own style, and a float or block piece when the style asks.
class CEKControlTagAction final : public CEKXMLTagActionBase {
public:
    using CEKXMLTagActionBase::CEKXMLTagActionBase;
    void OnStart(CJOVBookPageParser* parser, const char16_t** attributes) override;
    void OnEnd(CJOVBookPageParser* parser) override;
};

// img (source "src") and object (source "data"): an image run.
class CEKImageTagAction final : public CEKXMLTagActionBase {
public:
    CEKImageTagAction(int32_t tagId, const char16_t* source) : CEKXMLTagActionBase(tagId), m_source(source) {}
    void OnStart(CJOVBookPageParser* parser, const char16_t** attributes) override;
    void OnEnd(CJOVBookPageParser* parser) override;

private:
    const char16_t* m_source;
};

// a: a link that every run inside carries.
class CEKHyperlinkTagAction final : public CEKXMLTagActionBase {
public:
    using CEKXMLTagActionBase::CEKXMLTagActionBase;
    void OnStart(CJOVBookPageParser* parser, const char16_t** attributes) override;
    void OnEnd(CJOVBookPageParser* parser) override;
};

// body: at its end the pending text is flushed and the parse stops.
class CEKBodyTagAction final : public CEKXMLTagActionBase {
public:
    using CEKXMLTagActionBase::CEKXMLTagActionBase;
    void OnEnd(CJOVBookPageParser* parser) override;
};

// svg, svg:svg: a drawing with its position, size and viewBox; at its end the
// drawing becomes a piece when it holds a shape or an image.
class CEKSVGBlockTagAction final : public CEKXMLTagActionBase {
public:
    using CEKXMLTagActionBase::CEKXMLTagActionBase;
    void OnStart(CJOVBookPageParser* parser, const char16_t** attributes) override;
    void OnEnd(CJOVBookPageParser* parser) override;
};

// rect, circle, ellipse, line, polyline, polygon, path (plain and svg:).
class CEKSVGTagAction final : public CEKXMLTagActionBase {
public:
    using CEKXMLTagActionBase::CEKXMLTagActionBase;
    void OnStart(CJOVBookPageParser* parser, const char16_t** attributes) override;
};

// image, svg:image: an image of the drawing.
class CEKSVGImageTagAction final : public CEKXMLTagActionBase {
public:
    using CEKXMLTagActionBase::CEKXMLTagActionBase;
    void OnStart(CJOVBookPageParser* parser, const char16_t** attributes) override;
};

// A length attribute of tables and drawings: "%" gives percent, else pixels
// of the leading number; unset for null.
EKLength ReadAttributeLength(const char16_t* value);
