#pragma once
// Resource objects and graphic units: the common items every drawable
// resource carries (ID, Name, Invisible, Alpha, Actions, Annot, custom
// objects), annotations, path operations and the unit classes of the
// resource part.
#include "model/ModelNode.h"
#include "model/NamedNode.h"
#include "model/QuirActions.h"
#include "model/QuirRecords.h"
#include "schema/Vocabularies.h"

class CQuirResourceObject : public CQuirModelNode {
public:
    virtual int32_t GetResourceType() const = 0;
    // Drawable units answer true.
    virtual bool IsDrawable() const { return false; }
    int32_t ID = 0;
};

#define QUIR_RESOURCE_CLASS(Row, Type) \
    QUIR_MODEL_CLASS(Row)              \
    int32_t GetResourceType() const override { return Type; }

class CQuirAnnot final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Annot")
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

class CQuirGraphic : public CQuirResourceObject {
    QUIR_MODEL_CLASS("Graphic")
    bool IsDrawable() const override { return true; }
    // True unless the class tests its own shape.
    virtual bool HitTest(const CGeoRect&) const { return true; }
    // The name, null without one or when it is empty.
    const char16_t* GetName() const { return Name && !Name->IsEmpty() ? Name->GetText() : nullptr; }
    std::unique_ptr<CWideString> Name;
    uint8_t Invisible = 0;
    float Alpha = 1.0f;
    std::unique_ptr<CQuirActions> Actions;
    std::unique_ptr<CQuirAnnot> Annot;
    std::vector<std::unique_ptr<CQuirCustomObject>> CustomObject;
    // The unit's box in its own coordinates, filled when bounds are computed.
    CGeoRect Boundary{0.0, 0.0, 0.0, 0.0};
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

class CQuirTextUnit final : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("TextUnit", 12)
    int32_t Font = 0;
    double Size = 0.0;
    uint8_t Stroke = 0;
    uint8_t Fill = 1;
    double HScale = 1.0;
    int32_t ReadDirection = 0;
    int32_t CharDirection = 0;
    std::vector<std::unique_ptr<CQuirGlyphTransform>> CGTransform;
    std::vector<std::unique_ptr<CQuirTextCode>> TextCode;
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

class CQuirClips final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Clips")
    int32_t GetCount() const { return static_cast<int32_t>(Area.size()); }
    std::vector<CQuirClipArea> Area;
};

class CQuirPageObject final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("PageObject", 3)
    int32_t GetClipCount() const { return static_cast<int32_t>(Clips.size()); }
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
};

class CQuirPageBlock final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("PageBlock", 2)
    ~CQuirPageBlock() override { DestroyFlat(PageBlock, &CQuirPageBlock::PageBlock); }
    CGeoRect Boundary;
    int32_t Flag = 0;
    int32_t Layout = 0;
    std::unique_ptr<CWideString> AnchorName;
    std::vector<CQuirCustomTag> CustomTag;
    QuirList<CQuirPageObject> PageObject;
    QuirList<CQuirPageBlock> PageBlock;
};

class CQuirLayer final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Layer")
    ~CQuirLayer() override { DestroyFlat(PageBlock, &CQuirPageBlock::PageBlock); }
    QuirLayerType Type;
    int32_t DrawParam = 0;
    int32_t Layout = 0;
    std::vector<CQuirCustomTag> CustomTag;
    QuirList<CQuirPageBlock> PageBlock;
};

class CQuirContent : public CQuirModelNode {
    QUIR_MODEL_CLASS("Content")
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
    CWideString Type;
    CWideString Title;
    double UnitWidth = 0.0;
    double UnitHeight = 0.0;
    CWideString File;
};

class CQuirAudio final : public CQuirMediaUnit {
    QUIR_RESOURCE_CLASS("Audio", 16)
    int32_t IconType = 0;
    CWideString CustomFace;
};

struct CQuirPoster {
    int32_t Image = 0;
    uint8_t Local = 1;
};

struct CQuirVideoBorder {
    std::unique_ptr<CWideString> BS;
    int32_t BCS = 0;
    std::unique_ptr<CQuirColorRef> BC;
};

class CQuirVideo final : public CQuirMediaUnit {
    QUIR_RESOURCE_CLASS("Video", 17)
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
    int32_t MaxHeight = 0;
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

class CQuirCompositeGraphicUnit final : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("CompositeGraphicUnit", 18)
    double Width = 0.0;
    double Height = 0.0;
    CWideString Res;
    std::unique_ptr<CQuirNamedNode> Thumbnail;
    std::unique_ptr<CQuirNamedNode> Substitution;
    int32_t Function = 0;
    std::unique_ptr<CQuirMask> Mask;
    std::unique_ptr<CQuirContent> Content;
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

class CQuirImage final : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("Image", 15)
    int32_t Width = 0;
    int32_t Height = 0;
    double UnitWidth = 1.0;
    double UnitHeight = 1.0;
    std::unique_ptr<CQuirNamedNode> Substitution;
    CQuirImageData Data;

    // 1 an image file, 2 an item of an image file cluster, 0 without a source.
    int32_t GetDataSourceKind() const
    {
        return Data.ImageFile ? Data.ImageFile->GetSourceKind() : Data.ImageFileEx ? Data.ImageFileEx->GetSourceKind() : 0;
    }
};

// Resources that are not drawn.
struct CQuirPalette {
    int32_t Count = 0;
    std::vector<std::unique_ptr<CQuirValueArray>> CV;
};

class CQuirColorSpace final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("ColorSpace", 7)
    int32_t Type = 0;
    int32_t BitsPerComponent = 8;
    std::unique_ptr<CQuirNamedNode> Profile;
    CQuirPalette Palette;
};

class CQuirDrawParam final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("DrawParam", 8)
    int32_t Relative = 0;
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

struct CQuirFontFileEx {
    int32_t BaseRef = 0;
    int32_t Index = 0;
};

struct CQuirEmbeddedFont {
    CQuirFontBase Base;
    CWideString FontFile;
    CQuirFontFileEx FontFileEx;
};

class CQuirWidthTable final : public CQuirModelNode {
    QUIR_MODEL_CLASS("WidthTable")
    int32_t DefaultWidth = 1000;
    // The vertical metrics that apply without DefaultVMetrics.
    int32_t DefaultVMetricsValues[3] = {1000, 500, -880};
    std::unique_ptr<CBracketList> DefaultVMetrics;
    std::unique_ptr<CWideString> Widths;
    std::unique_ptr<CWideString> VMetrics;
};

struct CQuirFontDescriptor {
    uint8_t FixedPitch = 0;
    uint8_t Serif = 0;
    uint8_t Italic = 0;
};

class CQuirFont final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("Font", 10)
    CWideString FontName;
    CWideString FamilyName;
    int32_t Italic = 0;
    int32_t Weight = 0;
    uint8_t UnicodeText = 1;
    int32_t Encoding = 1;
    std::unique_ptr<CQuirEmbeddedFont> EmbeddedFont;
    std::unique_ptr<CQuirWidthTable> WidthTable;
    std::unique_ptr<CQuirFontDescriptor> FontDescriptor;

    bool IsEmbedded() const { return EmbeddedFont != nullptr; }
};

class CQuirEmbeddedFontCluster final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("EmbeddedFontCluster", 9)
    CWideString BaseLoc;
};

class CQuirImageFileCluster final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("ImageFileCluster", 14)
    CWideString BaseLoc;
};

class CQuirScript final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("Script", 11)
    int32_t LanguageType = 0;
    std::vector<int32_t> Include;
    CWideString Code;
};

class CQuirTemplatePage final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("TemplatePage", 1)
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
