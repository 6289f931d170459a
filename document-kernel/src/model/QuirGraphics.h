#pragma once
// Resource objects and graphic units: the common items every drawable
// resource carries (ID, Name, Invisible, Alpha, Actions, Annot, custom
// objects), annotations, path operations and the unit classes of the
// resource part.
#include <map>
#include <memory>
#include <vector>

#include "model/ModelNode.h"
#include "model/NamedNode.h"
#include "model/QuirActions.h"
#include "model/QuirRecords.h"
#include "model/QuirViews.h"
#include "text/TextUnit.h"
#include "schema/Vocabularies.h"

class CQuirResourceObject : public CQuirModelNode, public IQuirResourceObject {
    QUIR_VIEW_INTERFACE(QUIR_ID_RESOURCE_OBJECT, IQuirResourceObject, CQuirModelNode)
    int32_t GetResourceType() const override = 0;
    // Resources without writers of their own get the resource writer.
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetID() const override { return ID; }
    int32_t GetTag() const override { return Tag; }
    void SetTag(int32_t tag) override { Tag = tag; }
    // Drawable units answer true.
    virtual bool IsDrawable() const { return false; }
    int32_t ID = 0;
    int32_t Tag = 0;
};

#define QUIR_RESOURCE_CLASS(Row, Type) \
    QUIR_MODEL_CLASS(Row)              \
    int32_t GetResourceType() const override { return Type; }

class CQuirAnnot final : public CQuirModelNode, public IQuirAnnot {
    QUIR_MODEL_CLASS("Annot")
    QUIR_VIEW_INTERFACE(QUIR_ID_ANNOT, IQuirAnnot, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetCreator() const override { return TextOrNull(Creator); }
    const char16_t* GetLastModDate() const override { return TextOrNull(LastModDate); }
    int32_t GetType() const override { return Type; }
    const char16_t* GetRemark() const override { return TextOrNull(Remark); }
    const char16_t* GetAssociate() const override { return TextOrNull(Associate); }
    int32_t GetFlagBit(int32_t bit) const override { return bit >= 0 && bit <= 4 ? (Flag >> bit) & 1 : 0; }
    int32_t GetSignature() const override { return Type == kStampType && Galleries ? Galleries->Signature : 0; }
    static constexpr int32_t kStampType = 10;
    // 1261 for an empty Creator, 1260 for an empty LastModDate, else the
    // Galleries node is attached to the annotation.
    int32_t CheckComplete() override;
    int32_t Type = 0;
    CWideString Creator;
    int32_t Flag = 0;
    CWideString LastModDate;
    CWideString Remark;
    CWideString Associate;
    CWideString CustomInfomation;
    std::unique_ptr<CQuirGalleries> Galleries;
};

class CQuirGraphic : public CQuirResourceObject, public IQuirGraphic {
    QUIR_MODEL_CLASS("Graphic")
    QUIR_VIEW_INTERFACE(QUIR_ID_GRAPHIC, IQuirGraphic, CQuirResourceObject)
    // Units without writers of their own get the resource and graphic writers.
    CQuirWriterAdapter* GetWriterAdapter() override;
    bool IsDrawable() const override { return true; }
    // True unless the class tests its own shape.
    virtual bool HitTest(const CGeoRect&) const { return true; }
    // The name, null without one or when it is empty.
    const char16_t* GetName() const override { return Name && !Name->IsEmpty() ? Name->GetText() : nullptr; }
    uint8_t GetInvisible() const override { return Invisible; }
    float GetAlpha() const override { return Alpha; }
    const CGeoRect* GetBoundingBox() const override { return &BoundingBox; }
    // Computes BoundingBox again after a change of the unit's extent; the
    // units whose extent the drawing code measures leave it as it is.
    virtual void UpdateBoundingBox() {}
    CGeoRect BoundingBox;
    std::unique_ptr<CWideString> Name;
    uint8_t Invisible = 0;
    float Alpha = 1.0f;
    std::unique_ptr<CQuirActions> Actions;
    std::unique_ptr<CQuirAnnot> Annot;
    std::vector<std::unique_ptr<CQuirCustomObject>> CustomObject;
    // The unit's box in its own coordinates, filled when bounds are computed.
    CGeoRect Boundary{0.0, 0.0, 0.0, 0.0};
    // Set when the checks after reading were made, on the unit's first bind
    // (parts/PageObjectRender.cpp).
    bool Checked = false;
};

// Path operations.
class CQuirPathSegment : public CQuirModelNode {
    QUIR_MODEL_CLASS("PathSegment")
};
class CQuirStartSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("StartSegment")
    CGeoPoint Point;
};
class CQuirCurrentSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("CurrentSegment")
    CGeoPoint Point;
};
class CQuirLineSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("LineSegment")
    CGeoPoint Point;
};
class CQuirQuadraticBezierSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("QuadraticBezierSegment")
    CGeoPoint Point1;
    CGeoPoint Point2;
};
class CQuirCubicBezierSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("CubicBezierSegment")
    std::unique_ptr<CGeoPoint> Point1;
    std::unique_ptr<CGeoPoint> Point2;
    CGeoPoint Point3;
};
class CQuirArcSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("ArcSegment")
    CGeoPoint EndPoint;
    CBracketList EllipseSize;
    double RotationAngle = 0.0;
    uint8_t LargeArc = 0;
    uint8_t SweepDirection = 0;
};
class CQuirCloseSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("CloseSegment")
    uint8_t Close = 1;
};
class CQuirRectSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("RectSegment")
    CGeoRect Rect;
};
class CQuirEllipseSegment final : public CQuirPathSegment {
    QUIR_MODEL_CLASS("EllipseSegment")
    CGeoPoint Center;
    double Radius = 0.0;
    double Eccentricity = 0.0;
    double Angle = 0.0;
};

class CQuirPath final : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("Path", 13)
    // The path read and edit interfaces (54, 129) are not the model node's:
    // it answers null for them rather than an object of another type.
    void* CastTo(int32_t id) override { return id == 54 || id == 129 ? nullptr : CQuirGraphic::CastTo(id); }
    uint8_t Stroke = 1;
    uint8_t Fill = 0;
    int32_t Rule = 0;
    std::unique_ptr<CQuirNarrowText> AbbreviatedData;
    QuirList<CQuirPathSegment> Operations;
    // The compiled form (parts/PathGeometry.h): one code per command and the
    // operands of all commands in order; Compiled once it was built or tried.
    std::vector<uint8_t> Commands;
    std::vector<double> Operands;
    bool Compiled = false;
};

// Text units.
struct CQuirGlyphTransform {
    // The text code it precedes (index into the unit's TextCode).
    size_t Run = 0;
    int32_t CodePosition = 0;
    int32_t CodeCount = 1;
    int32_t GlyphCount = 1;
    std::unique_ptr<CBracketList> Glyphs;
    std::vector<std::unique_ptr<CBracketList>> AdvancedPosition;
};

// One run of a text code: its characters (kind 0) or a kerning item (kind 1).
struct CQuirTextCodeItem {
    int32_t Kind = 0;
    CWideString Text;
};

struct CQuirTextCode {
    double x = 0.0;
    double y = 0.0;
    std::unique_ptr<double> CharDistance;
    double CharSpace = 0.0;
    double WordSpace = 0.0;
    uint8_t UnderLine = 0;
    uint8_t DeleteLine = 0;
    std::vector<CQuirTextCodeItem> Items;
};

class CQuirTextUnit final : public CQuirGraphic, public IQuirTextUnit {
    QUIR_RESOURCE_CLASS("TextUnit", 12)
    QUIR_VIEW_INTERFACE(QUIR_ID_TEXT_UNIT, IQuirTextUnit, CQuirGraphic)
    CQuirWriterAdapter* GetWriterAdapter() override;
    uint8_t GetStroke() const override { return Stroke; }
    uint8_t GetFill() const override { return Fill; }
    double GetHScale() const override { return HScale; }
    int32_t GetReadDirection() const override { return ReadDirection; }
    int32_t GetCharDirection() const override { return CharDirection; }
    int32_t GetRunCount() const override { return RunCount; }
    // The runs the text layer links for the unit; 0 until it does.
    int32_t RunCount = 0;
    int32_t Font = 0;
    double Size = 0.0;
    uint8_t Stroke = 0;
    uint8_t Fill = 1;
    double HScale = 1.0;
    int32_t ReadDirection = 0;
    int32_t CharDirection = 0;
    std::vector<std::unique_ptr<CQuirGlyphTransform>> CGTransform;
    std::vector<std::unique_ptr<CQuirTextCode>> TextCode;
    // The runs the text layer builds from the text codes on first use.
    std::unique_ptr<TextRun> FirstRun;
    bool RunsBuilt = false;
    // The query and editing interfaces the text layer hands out
    // (TextQueryOf, TextEditOf), owned by the unit.
    std::unique_ptr<IQuirTextQuery> QueryView;
    std::unique_ptr<IQuirTextEdit> EditView;
};

// Page content: layers of page blocks that place page objects.
struct CQuirCustomTag {
    int32_t ID = 0;
};

class CQuirDrawParam;

struct CQuirClipArea {
    CFloatMatrix CTM;
    int32_t DrawParam = 0;
    int32_t PageObject = 0;
    // Resolved when the clip set is bound; not owned.
    CQuirGraphic* Unit = nullptr;
    CQuirDrawParam* DrawParamObject = nullptr;
};

class CQuirClips final : public CQuirModelNode, public IQuirClips {
    QUIR_MODEL_CLASS("Clips")
    QUIR_VIEW_INTERFACE(QUIR_ID_CLIPS, IQuirClips, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetCount() const override { return static_cast<int32_t>(Area.size()); }
    int32_t GetArea(int32_t index, CQuirClipArea& area) const override
    {
        if (index < 0 || index >= GetCount())
            return 5;
        area = Area[static_cast<size_t>(index)];
        return 0;
    }
    std::vector<CQuirClipArea> Area;
};

class CQuirPageObject final : public CQuirResourceObject, public IQuirPageObject {
    QUIR_RESOURCE_CLASS("PageObject", 3)
    QUIR_VIEW_INTERFACE(QUIR_ID_PAGE_OBJECT, IQuirPageObject, CQuirResourceObject)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetBaseRef() const override { return BaseRef; }
    int32_t GetDrawParam() const override { return DrawParam; }
    const CGeoRect* GetBoundary() const override { return &Boundary; }
    const CFloatMatrix* GetCTM() const override { return &CTM; }
    int32_t GetClipCount() const override { return static_cast<int32_t>(Clips.size()); }
    int32_t BaseRef = 0;
    CFloatMatrix CTM;
    int32_t DrawParam = 0;
    CGeoRect Boundary;
    std::unique_ptr<CWideString> AnchorName;
    QuirList<CQuirClips> Clips;
    // Resolved references (not owned) and the placement state of drawing.
    CQuirGraphic* Unit = nullptr;
    CQuirDrawParam* DrawParamObject = nullptr;
    bool BoundaryValid = false;
    bool BoundaryFromClips = false;
    bool Hidden = false;
    double Offset[2] = {0.0, 0.0};
    // Set while an animation of the page's time line targets the object.
    bool Animated = false;
};

class CQuirPageBlock final : public CQuirResourceObject, public IQuirPageBlock {
    QUIR_RESOURCE_CLASS("PageBlock", 2)
    QUIR_VIEW_INTERFACE(QUIR_ID_PAGE_BLOCK, IQuirPageBlock, CQuirResourceObject)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const CGeoRect* GetBoundary() const override { return &Boundary; }
    int32_t GetLayout() const override { return Layout; }
    const char16_t* GetAnchorName() const override { return AnchorName ? TextOrNull(*AnchorName) : nullptr; }
    int32_t GetChildCount() const override { return static_cast<int32_t>(PageObject.size() + PageBlock.size()); }
    ~CQuirPageBlock() override { DestroyFlat(PageBlock, &CQuirPageBlock::PageBlock); }
    CGeoRect Boundary;
    int32_t Flag = 0;
    // 0 CanvasLayout, 1 HorizonLayout, 2 VerticalLayout (the default, also
    // for a missing or unknown word), 3 WrapLayout.
    int32_t Layout = 2;
    std::unique_ptr<CWideString> AnchorName;
    std::vector<CQuirCustomTag> CustomTag;
    QuirList<CQuirPageObject> PageObject;
    QuirList<CQuirPageBlock> PageBlock;
    // The document order of the two lists: per child, 0 the next page object,
    // 1 the next page block.
    std::vector<uint8_t> ChildOrder;

    // Destroys the child at `index` in document order (see VisitChildren):
    // 5 when the index is not below the number of children.
    int32_t RemoveChildAt(size_t index);

    // True when ChildOrder describes the two lists (every change keeps it so;
    // a list filled without it reads its page objects first).
    bool OrderMatches() const
    {
        size_t objects = 0;
        for (uint8_t kind : ChildOrder)
            objects += kind == 0 ? 1 : 0;
        return objects == PageObject.size() && ChildOrder.size() == PageObject.size() + PageBlock.size();
    }

    // The kind of the child at `index` in document order (0 a page object,
    // 1 a page block) and its index in its own list.
    uint8_t ChildKindAt(size_t index, size_t& listIndex) const;

    // Takes the page object at `objectIndex` of PageObject out of the block,
    // keeping the document order in step; null for an index out of range.
    std::unique_ptr<CQuirPageObject> TakeObjectAt(size_t objectIndex);

    // The children in document order: `object` or `block` per child. When
    // ChildOrder does not match the lists (a list changed without it), the
    // page objects come first, then the page blocks.
    template <typename O, typename B>
    void VisitChildren(O object, B block) const
    {
        VisitIn(*this, object, block);
    }
    template <typename O, typename B>
    void VisitChildren(O object, B block)
    {
        VisitIn(*this, object, block);
    }
    // As VisitChildren, the callbacks answering true to stop; true when one did.
    template <typename O, typename B>
    bool VisitChildrenUntil(O object, B block) const
    {
        return VisitUntilIn(*this, object, block);
    }
    template <typename O, typename B>
    bool VisitChildrenUntil(O object, B block)
    {
        return VisitUntilIn(*this, object, block);
    }

private:
    template <typename Self, typename O, typename B>
    static void VisitIn(Self& self, O& object, B& block)
    {
        VisitUntilIn(
            self,
            [&](auto& child) {
                object(child);
                return false;
            },
            [&](auto& child) {
                block(child);
                return false;
            });
    }
    template <typename Self, typename O, typename B>
    static bool VisitUntilIn(Self& self, O object, B block)
    {
        if (self.OrderMatches()) {
            size_t objects = 0;
            size_t blocks = 0;
            for (uint8_t kind : self.ChildOrder) {
                if (kind == 0 ? object(*self.PageObject[objects++]) : block(*self.PageBlock[blocks++]))
                    return true;
            }
            return false;
        }
        for (const auto& child : self.PageObject)
            if (object(*child))
                return true;
        for (const auto& child : self.PageBlock)
            if (block(*child))
                return true;
        return false;
    }
};

class CQuirLayer final : public CQuirModelNode, public IQuirLayer {
    QUIR_MODEL_CLASS("Layer")
    QUIR_VIEW_INTERFACE(QUIR_ID_LAYER, IQuirLayer, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetPageBlockCount() const override { return static_cast<int32_t>(PageBlock.size()); }
    ~CQuirLayer() override { DestroyFlat(PageBlock, &CQuirPageBlock::PageBlock); }
    // 4 Body when none is read.
    QuirLayerType Type;
    int32_t DrawParam = 0;
    int32_t Layout = 2;
    std::vector<CQuirCustomTag> CustomTag;
    QuirList<CQuirPageBlock> PageBlock;
};

class CQuirContent : public CQuirModelNode, public IQuirContent {
    QUIR_MODEL_CLASS("Content")
    QUIR_VIEW_INTERFACE(QUIR_ID_CONTENT, IQuirContent, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetLayerCount() const override { return static_cast<int32_t>(Layer.size()); }
    IQuirLayer* GetLayer(int32_t index) const override
    {
        return index >= 0 && static_cast<size_t>(index) < Layer.size() ? Layer[static_cast<size_t>(index)].get()
                                                                          : nullptr;
    }
    std::vector<CQuirCustomTag> CustomTag;
    QuirList<CQuirLayer> Layer;
};

class CQuirCellContent final : public CQuirContent {
    QUIR_MODEL_CLASS("CellContent")
    double CellWidth = 0.0;
    double CellHeight = 0.0;
};

class CQuirPattern final : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("Pattern", 20)
    double Width = 0.0;
    double Height = 0.0;
    CGeoPoint ViewportOrg;
    std::unique_ptr<double> XStep;
    std::unique_ptr<double> YStep;
    int32_t ReflectMethod = 0;
    std::unique_ptr<CQuirCellContent> CellContent;
};

// Shadings.
class CQuirShading : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("Shading", 19)
    int32_t MapType = 0;
    double MapUnit = 0.0;
    int32_t Extend = 0;
    int32_t ColorSpace = 0;
    int32_t Function = 0;
};

class CQuirAxialShd final : public CQuirShading {
    QUIR_MODEL_CLASS("AxialShd")
    CGeoPoint StartPoint;
    CGeoPoint EndPoint;
    std::unique_ptr<CQuirColorRef> StartColor;
    std::unique_ptr<CQuirColorRef> EndColor;
};

struct CQuirShadingEllipse {
    CGeoPoint Center;
    double Radius = 0.0;
    uint8_t Extend = 0;
    std::unique_ptr<CQuirColorRef> Color;
};

class CQuirRadialShd final : public CQuirShading {
    QUIR_MODEL_CLASS("RadialShd")
    double Eccentricity = 0.0;
    double Angle = 0.0;
    std::vector<std::unique_ptr<CQuirShadingEllipse>> Ellipse;
};

struct CQuirShadingPoint {
    CGeoPoint Pos;
    std::unique_ptr<CQuirColorRef> Color;
};

class CQuirTriShd final : public CQuirShading {
    QUIR_MODEL_CLASS("TriShd")
    std::vector<std::unique_ptr<CQuirShadingPoint>> Point;
};

// Media.
class CQuirMediaUnit : public CQuirGraphic {
    QUIR_MODEL_CLASS("MediaUnit")
    const char16_t* GetMediaType() const { return TextOrNull(Type); }
    CWideString Type;
    CWideString Title;
    double UnitWidth = 1.0;
    double UnitHeight = 1.0;
    CWideString File;
};

class CQuirAudio final : public CQuirMediaUnit, public IQuirAudio {
    QUIR_RESOURCE_CLASS("Audio", 16)
    QUIR_VIEW_INTERFACE(QUIR_ID_AUDIO, IQuirAudio, CQuirMediaUnit)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetType() const override { return TextOrNull(Type); }
    const char16_t* GetTitle() const override { return TextOrNull(Title); }
    double GetUnitWidth() const override { return UnitWidth; }
    double GetUnitHeight() const override { return UnitHeight; }
    int32_t GetIconType() const override { return IconType; }
    int32_t IconType = 0;
    CWideString CustomFace;
};

class CQuirImage;

struct CQuirPoster {
    int32_t Image = 0;
    uint8_t Local = 1;
    // The image the ID names, found when the unit is bound (not owned).
    CQuirImage* ImageObject = nullptr;
};

struct CQuirVideoBorder {
    std::unique_ptr<CWideString> BS;
    int32_t BCS = 0;
    std::unique_ptr<CQuirColorRef> BC;
    // The three numbers and the dash pattern of BS, parsed when the unit is
    // bound (the text is then dropped).
    double Numbers[3] = {0.0, 0.0, 0.0};
    std::vector<double> Dash;
};

class CQuirVideo final : public CQuirMediaUnit, public IQuirVideo {
    QUIR_RESOURCE_CLASS("Video", 17)
    QUIR_VIEW_INTERFACE(QUIR_ID_VIDEO, IQuirVideo, CQuirMediaUnit)
    CQuirWriterAdapter* GetWriterAdapter() override;
    const char16_t* GetType() const override { return TextOrNull(Type); }
    const char16_t* GetTitle() const override { return TextOrNull(Title); }
    double GetUnitWidth() const override { return UnitWidth; }
    double GetUnitHeight() const override { return UnitHeight; }
    int32_t GetWidth() const override { return Width; }
    int32_t GetHeight() const override { return Height; }
    int32_t GetRotate() const override { return Rotate; }
    int32_t GetPosterKind() const override;
    IQuirImage* GetPosterImage() override;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Rotate = 0;
    std::unique_ptr<CQuirPoster> Poster;
    std::unique_ptr<CQuirVideoBorder> Border;
};

// Tables.
struct CQuirCellSpan {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

struct CQuirTableInfo {
    std::unique_ptr<CQuirCellSpan> Header;
    std::unique_ptr<CQuirCellSpan> Footer;
    std::unique_ptr<CQuirCellSpan> FirstCol;
    std::unique_ptr<CQuirCellSpan> LastCol;
};

struct CQuirSpans {
    CQuirCellSpan Span;
    std::vector<CQuirCellSpan> SpanEx;
};

class CQuirCell final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Cell")
    CWideString Class;
    int32_t StartGridV = 0;
    std::unique_ptr<CQuirSpans> Spans;
    std::unique_ptr<CQuirContent> Content;
};

class CQuirRow final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Row")
    int32_t RowNum = 0;
    int32_t MaxHeight = 1;
    int32_t StartGridH = 0;
    QuirList<CQuirCell> Cell;
};

class CQuirTable final : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("Table", 22)
    double Width = 0.0;
    double Height = 0.0;
    int32_t GridV = 0;
    int32_t GridH = 0;
    std::unique_ptr<CBracketList> GridVGroup;
    std::unique_ptr<CBracketList> GridHGroup;
    CWideString Title;
    CWideString Description;
    std::unique_ptr<CQuirTableInfo> TableInfo;
    std::unique_ptr<CQuirContent> Content;
    QuirList<CQuirRow> Row;
    // The start offsets of the grid columns along Width and of the grid rows
    // along Height, built when the table is bound (empty while its sizes are
    // invalid); Valid is cleared by a row outside the grid.
    std::vector<double> ColumnStart;
    std::vector<double> RowStart;
    bool Valid = false;
};

// Composite graphic units.
struct CQuirAlphaArray {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerChannel = 0;
    CWideString Data;
};

struct CQuirMask {
    int32_t Image = 0;
    std::unique_ptr<CQuirAlphaArray> AlphaArray;
};

class CQuirCompositeGraphicUnit final : public CQuirGraphic, public IQuirCompositeGraphicUnit {
    QUIR_RESOURCE_CLASS("CompositeGraphicUnit", 18)
    QUIR_VIEW_INTERFACE(QUIR_ID_COMPOSITE_GRAPHIC_UNIT, IQuirCompositeGraphicUnit, CQuirGraphic)
    double GetWidth() const override { return Width; }
    double GetHeight() const override { return Height; }
    double Width = 0.0;
    double Height = 0.0;
    CWideString Res;
    std::unique_ptr<CQuirNamedNode> Thumbnail;
    std::unique_ptr<CQuirNamedNode> Substitution;
    int32_t Function = 0;
    std::unique_ptr<CQuirMask> Mask;
    std::unique_ptr<CQuirContent> Content;
    // The resource part named by Res once loaded (a CQuirResourcePart of the
    // document parts), and the image a mask names, resolved when the unit is
    // bound (not owned).
    std::unique_ptr<CQuirNode> OwnResources;
    class CQuirImage* MaskImageObject = nullptr;
    // The last masked bitmap of a small unit: premultiplied BGRA rows of
    // MaskedWidth x MaskedHeight pixels (parts/CompositeDrawing.cpp).
    std::shared_ptr<const std::vector<uint32_t>> MaskedPixels;
    int32_t MaskedWidth = 0;
    int32_t MaskedHeight = 0;
};

// Images and their sources.
class IQuirImageSource {
public:
    virtual ~IQuirImageSource() = default;
    // 1 an image file of the package, 2 an item of an image file cluster.
    virtual int32_t GetSourceKind() const = 0;
};

class CQuirImageFile final : public IQuirImageSource {
public:
    int32_t GetSourceKind() const override { return 1; }
    // The package path of the image file.
    CWideString& Name() { return m_name; }
    const CWideString& Name() const { return m_name; }

private:
    CWideString m_name;
};

class CQuirImageFileEx final : public IQuirImageSource {
public:
    int32_t GetSourceKind() const override { return 2; }
    int32_t BaseRef = 0;
    int32_t Index = 0;
    int32_t ColorSpace = 0;
    // Resolved when the image is bound; not owned.
    class CQuirImageFileCluster* Cluster = nullptr;
    class CQuirColorSpace* ColorSpaceObject = nullptr;
};

struct CQuirImageData {
    std::unique_ptr<CQuirImageFile> ImageFile;
    std::unique_ptr<CQuirImageFileEx> ImageFileEx;
};

class CQuirImage final : public CQuirGraphic, public IQuirImage {
    QUIR_RESOURCE_CLASS("Image", 15)
    QUIR_VIEW_INTERFACE(QUIR_ID_IMAGE, IQuirImage, CQuirGraphic)
    int32_t GetWidth() const override { return Width; }
    int32_t GetHeight() const override { return Height; }
    double GetUnitWidth() const override { return UnitWidth; }
    double GetUnitHeight() const override { return UnitHeight; }
    int32_t Width = 0;
    int32_t Height = 0;
    double UnitWidth = 1.0;
    double UnitHeight = 1.0;
    std::unique_ptr<CQuirNamedNode> Substitution;
    CQuirImageData Data;
    // A small encoded picture (1 to 1024 bytes) kept after its first draw.
    std::shared_ptr<const std::vector<uint8_t>> SmallPicture;

    // 1 an image file, 2 an item of an image file cluster, 0 without a source.
    int32_t GetDataSourceKind() const override
    {
        return Data.ImageFile ? Data.ImageFile->GetSourceKind() : Data.ImageFileEx ? Data.ImageFileEx->GetSourceKind() : 0;
    }
};

inline int32_t CQuirVideo::GetPosterKind() const
{
    if (!Poster)
        return 0;
    return Poster->Image != 0 ? 2 : Poster->Local ? 1 : 0;
}

inline IQuirImage* CQuirVideo::GetPosterImage()
{
    return GetPosterKind() == 2 && Poster->ImageObject ? static_cast<IQuirImage*>(Poster->ImageObject) : nullptr;
}

// Resources that are not drawn.
struct CQuirPalette {
    int32_t Count = 0;
    std::vector<std::unique_ptr<CQuirValueArray>> CV;
};

class CQuirColorSpace final : public CQuirResourceObject, public IQuirColorSpace {
    QUIR_RESOURCE_CLASS("ColorSpace", 7)
    QUIR_VIEW_INTERFACE(QUIR_ID_COLOR_SPACE, IQuirColorSpace, CQuirResourceObject)
    int32_t Type = 0;
    int32_t BitsPerComponent = 8;
    std::unique_ptr<CQuirNamedNode> Profile;
    CQuirPalette Palette;
};

class CQuirDrawParam final : public CQuirResourceObject, public IQuirDrawParam {
    QUIR_RESOURCE_CLASS("DrawParam", 8)
    QUIR_VIEW_INTERFACE(QUIR_ID_DRAW_PARAM, IQuirDrawParam, CQuirResourceObject)
    CQuirWriterAdapter* GetWriterAdapter() override;
    double GetWidth() const override { return Width; }
    int32_t GetJoin() const override { return Join; }
    int32_t GetCap() const override { return Cap; }
    double GetMiterLimit() const override { return MiterLimit; }
    // The fill and stroke colours as alpha, red, green and blue (opaque black
    // without a colour); the dash phase and lengths (null and 0 for a solid
    // line; the lengths stay the resource's).
    void GetFillColor(int32_t& alpha, int32_t& red, int32_t& green, int32_t& blue) const;
    void GetStrokeColor(int32_t& alpha, int32_t& red, int32_t& green, int32_t& blue) const;
    void GetDash(double& offset, const double*& pattern, int32_t& count) const;
    int32_t Relative = 0;
    // The DrawParam of Relative once the resource part is bound; not owned.
    CQuirDrawParam* RelativeObject = nullptr;
    int32_t ColorSpace = 0;
    std::unique_ptr<CQuirColorRef> FillColor;
    std::unique_ptr<CQuirColorRef> StrokeColor;
    double Width = 0.0;
    int32_t Join = 0;
    DashPattern Dash;
    int32_t Cap = 0;
    double MiterLimit = 10.0;
};

struct CQuirFontBase {
    CWideString FontName;
    CWideString FamilyName;
    int32_t Italic = 0;
    int32_t Weight = 0;
};

class CQuirEmbeddedFontCluster;

struct CQuirFontFileEx {
    int32_t BaseRef = 0;
    int32_t Index = 0;
    // Non-zero when the font is an entry of an embedded font cluster.
    int32_t Entry = 0;
    // The cluster of BaseRef once the font is bound; not owned.
    CQuirEmbeddedFontCluster* Cluster = nullptr;
};

struct CQuirEmbeddedFont {
    CQuirFontBase Base;
    CWideString FontFile;
    CQuirFontFileEx FontFileEx;
    // The bytes of FontFile, read on first use or given by SetFontFileData
    // (which sets Modified).
    std::shared_ptr<const std::vector<uint8_t>> FileData;
    bool Modified = false;
};

// The widths and vertical metrics of a font's codes, in thousandths of the
// font size: defaults and per-code exceptions. The texts as read are parsed
// on first use; codes above kMaxCode are refused, which bounds the maps.
class CQuirWidthTable final : public CQuirModelNode {
    QUIR_MODEL_CLASS("WidthTable")
public:
    struct VMetric {
        int32_t advanceY = 0, originX = 0, originY = 0;
        bool operator==(const VMetric&) const = default;
    };
    static constexpr uint32_t kMaxCode = 0x10FFFF;

    // Settles the defaults: 1053 for a DefaultWidth below 1 or a default
    // vertical advance below 1.
    int32_t CheckComplete() override;
    double GetWidth(uint32_t code, double fontSize);
    void GetVMetrics(uint32_t code, double fontSize, double& advanceY, double& originX, double& originY);
    // Moves the entries of oldCode to newCode where newCode has none; true
    // when any moved.
    bool RemapCode(uint32_t oldCode, uint32_t newCode);
    // The compact arrays of the maps ("[32 [250] 33 35 300 ]"); empty without a map.
    CWideString WidthsText();
    CWideString VMetricsText();
    // "[originY advanceY]" of the default vertical metrics.
    CWideString DefaultVMetricsText() const;

    int32_t DefaultWidth = 1000;
    // The vertical metrics that apply without DefaultVMetrics: advanceY,
    // originX, originY.
    int32_t DefaultVMetricsValues[3] = {1000, 500, -880};
    std::unique_ptr<CBracketList> DefaultVMetrics;
    std::unique_ptr<CWideString> Widths;
    std::unique_ptr<CWideString> VMetrics;
    std::unique_ptr<std::map<uint32_t, int32_t>> WidthMap;
    std::unique_ptr<std::map<uint32_t, VMetric>> VMetricMap;
    bool WidthsParsed = false;
    bool VMetricsParsed = false;

private:
    void ParseWidths();
    void ParseVMetrics();
};

struct CQuirFontDescriptor {
    uint8_t FixedPitch = 0;
    uint8_t Serif = 0;
    uint8_t Italic = 0;
};

class CQuirFont final : public CQuirResourceObject, public IQuirFont {
    QUIR_RESOURCE_CLASS("Font", 10)
    QUIR_VIEW_INTERFACE(QUIR_ID_FONT, IQuirFont, CQuirResourceObject)
    // Removes the font from its document's font cache.
    ~CQuirFont() override;
    // parts/FontResourceOps.cpp: the codes of the font's embedded font cluster
    // entry (null codes: the count alone; else at most `count` copied and
    // `count` set to the number copied), 1 when the font is not in a cluster;
    // and one character drawn into a 24-bit bottom-up bitmap over a
    // background (colours 0xAARRGGBB): 5 for a size not above 0, 1 without a
    // font cache or glyph, 8 without memory. FreeTextBitmap frees both.
    int32_t GetCodeMap(int32_t* codes, int32_t& count);
    int32_t RenderTextBitmap(uint32_t code, double size, uint32_t textColor, uint32_t backColor, bool antialias,
                             struct GdiBitmapInfoHeader** header, uint8_t** pixels);
    int32_t RenderTextBitmapOnWhite(uint32_t code, double size, uint32_t textColor, bool antialias,
                                    struct GdiBitmapInfoHeader** header, uint8_t** pixels);
    static void FreeTextBitmap(struct GdiBitmapInfoHeader* header, uint8_t* pixels);
    // parts/FontBinding.cpp: the bytes of the font's own font file item,
    // read whole on first use and kept (1 without a font file item or when it
    // cannot be read, 5 without a file context).
    int32_t ReadFontFile(std::shared_ptr<const std::vector<uint8_t>>& bytes);
    // parts/FontResourceOps.cpp: replaces the font file's bytes with a copy of
    // the source's (5 without a context, bytes or a positive length; 8
    // without memory); a font without a font file item gets one named after
    // its ID in the resource folder.
    int32_t SetFontFileData(const struct QuirItemData& source, class CQuirFileContext* owner);
    // The font file as a stand-alone file: the item's bytes, or a cluster
    // entry written out as a TrueType file ("ttf"); 1 without a font file or
    // entry. FreeFontFileData frees the bytes.
    int32_t GetFontFileData(struct QuirItemData& out);
    static void FreeFontFileData(struct QuirItemData& data);
    CQuirWriterAdapter* GetWriterAdapter() override;
    bool GetEmbeddedFlag() const override { return EmbeddedFont && EmbeddedFont->FontFileEx.Entry != 0; }
    uint8_t GetUnicodeText() const override { return UnicodeText; }
    const char16_t* GetFontName() const override { return TextOrNull(FontName); }
    const char16_t* GetFamilyName() const override { return TextOrNull(FamilyName); }
    int32_t GetItalic() const override { return Italic; }
    int32_t GetWeight() const override { return Weight; }
    int32_t GetEncoding() const override { return Encoding; }
    CWideString FontName;
    CWideString FamilyName;
    int32_t Italic = 0;
    int32_t Weight = 0;
    uint8_t UnicodeText = 1;
    int32_t Encoding = 1;
    std::unique_ptr<CQuirEmbeddedFont> EmbeddedFont;
    std::unique_ptr<CQuirWidthTable> WidthTable;
    std::unique_ptr<CQuirFontDescriptor> FontDescriptor;

    bool IsEmbedded() const override { return EmbeddedFont != nullptr; }
};

class CQuirEmbeddedFontCluster final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("EmbeddedFontCluster", 9)
    CWideString BaseLoc;
    // The cluster read and parsed on first use (once, whatever the outcome;
    // parts/FontBinding.cpp).
    bool Loaded = false;
    std::shared_ptr<class CFontClusterStore> Store;
};

class CQuirImageFileCluster final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("ImageFileCluster", 14)
    CWideString BaseLoc;
    // The cluster read and parsed on first use (once, whatever the outcome;
    // parts/ImageDrawing.cpp): its bytes and the parser over them.
    bool Loaded = false;
    std::shared_ptr<std::vector<uint8_t>> Bytes;
    std::shared_ptr<class CImageClusterWriter> Parser;
};

class CQuirScript final : public CQuirResourceObject, public IQuirScript {
    QUIR_RESOURCE_CLASS("Script", 11)
    QUIR_VIEW_INTERFACE(QUIR_ID_SCRIPT, IQuirScript, CQuirResourceObject)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetLanguageType() const override { return LanguageType; }
    const char16_t* GetCode() const override { return TextOrNull(Code); }
    int32_t GetIncludeCount() const override { return static_cast<int32_t>(Include.size()); }
    int32_t LanguageType = 0;
    std::vector<int32_t> Include;
    CWideString Code;
};

class CQuirTemplatePage final : public CQuirResourceObject, public IQuirTemplatePage {
    QUIR_RESOURCE_CLASS("TemplatePage", 1)
    QUIR_VIEW_INTERFACE(QUIR_ID_TEMPLATE_PAGE, IQuirTemplatePage, CQuirResourceObject)
    CQuirWriterAdapter* GetWriterAdapter() override;
    IQuirObject* GetHeldObject() const override { return HeldObject; }
    // The page object the document parts keep for the template; not owned.
    IQuirObject* HeldObject = nullptr;
    CWideString BaseLoc;
    CWideString Name;
    int32_t ZOrderType = 0;
    // The page object of its content part once loaded (parts/TemplatePages.h).
    std::unique_ptr<CQuirNode> LoadedPage;
};

// A container of the resource part and the resources read into it.
class CQuirResourceGroup final : public CQuirModelNode {
    QUIR_MODEL_CLASS("ResourceGroup")
    QuirList<CQuirResourceObject> Items;
};
