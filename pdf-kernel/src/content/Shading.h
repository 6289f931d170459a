#pragma once
// Shadings (kind 6): the smooth fills of `sh` and of shading patterns. One
// class per ShadingType: function-based (1), axial (2), radial (3) and the
// free-form triangle mesh (4); other types build no object. A shading owns
// its colour space and functions; a mesh keeps its decoded vertices (flag,
// x, y in shading space, then red, green, blue in 0..1) and no functions.
#include <cstdint>
#include <vector>

#include "content/GraphicObject.h"
#include "hul/PdfGeometry.h"
#include "hul/PdfValue.h"

class CPdfColorSpace;
class CPdfFunction;

class CSLShading : public CSLGraphicObject {
public:
    static constexpr int32_t kMaxFunctions = 8;

    ~CSLShading() override;
    int32_t GetKind() override { return GRAPHIC_SHADING; }

    int32_t GetShadingType() const { return shadingType; }
    const CPdfColorSpace* GetColorSpace() const { return colorSpace; }
    // Copies the six numbers into the pattern matrix (shading patterns).
    void SetPatternMatrix(const double m[6]);
    bool HasPatternMatrix() const { return hasPatternMatrix; }
    const double* GetPatternMatrix() const { return patternMatrix; }

    int32_t shadingType = 0;
    CPdfColorSpace* colorSpace = nullptr;  // a reference held
    double background[8] = {};
    bool hasBackground = false;
    double bbox[4] = {};
    bool hasBBox = false;
    double patternMatrix[6] = {1, 0, 0, 1, 0, 0};
    bool hasPatternMatrix = false;

protected:
    CSLShading() = default;
    // The shading space's matrix to the device: the pattern matrix with the
    // page's base matrix (shading patterns) or the state's CTM, then matrix.
    PdfMatrix ShadingToDevice(const CSLState* state, const double matrix[6]) const;
    // Clips the device to the BBox mapped by m; answers the saved state id or -1.
    int32_t ClipToBBox(IHULRenderDevice* device, void* context, const PdfMatrix& m) const;
    // Converts the components to a device colour (bytes blue, green, red, 255).
    void PackColor(const double* components, uint8_t bgra[4]) const;
};

// Shadings whose colour comes from up to eight functions.
class CSLFunctionSet {
public:
    CSLFunctionSet() = default;
    ~CSLFunctionSet();
    CSLFunctionSet(const CSLFunctionSet&) = delete;
    CSLFunctionSet& operator=(const CSLFunctionSet&) = delete;
    // Takes ownership of the functions.
    void Take(std::vector<CPdfFunction*>& functions);
    // Evaluates every function at the inputs; one function of n outputs fills
    // out[0..n-1], one function per component fills out[i].
    void Eval(const double* in, double* out) const;
    int32_t Count() const { return count; }
    const CPdfFunction* First() const { return count > 0 ? functions[0] : nullptr; }

    CPdfFunction* functions[CSLShading::kMaxFunctions] = {};
    int32_t count = 0;
};

class CSLFunctionShading final : public CSLShading {
public:
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;
    void EvalFunctions(const double xy[2], double* out) const { fn.Eval(xy, out); }

    double xMin = 0, yMin = 0, xMax = 1, yMax = 1;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    CSLFunctionSet fn;
    // The bitmap a function shading draws is at most this many pixels a side.
    static constexpr int32_t kMaxBitmapSide = 4096;
};

class CSLAxialShading final : public CSLShading {
public:
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;
    void EvalFunctions(double t, double* out) const { fn.Eval(&t, out); }

    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double t0 = 0, t1 = 1;
    CSLFunctionSet fn;
    bool extendStart = false, extendEnd = false;
};

class CSLRadialShading final : public CSLShading {
public:
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;
    void EvalFunctions(double t, double* out) const { fn.Eval(&t, out); }

    double x0 = 0, y0 = 0, r0 = 0, x1 = 0, y1 = 0, r1 = 0;
    double t0 = 0, t1 = 1;
    CSLFunctionSet fn;
    bool extendStart = false, extendEnd = false;
};

class CSLMeshShading final : public CSLShading {
public:
    // At most this many vertices are read from a mesh stream.
    static constexpr int64_t kMaxVertices = int64_t(1) << 20;
    // The mesh bitmap is at most this many pixels a side (the rest is clipped).
    static constexpr int32_t kMaxBitmapSide = 4096;
    // Filling stops after this many pixel visits (overlapping triangles).
    static constexpr int64_t kMaxPixelVisits = int64_t(1) << 25;

    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;
    int32_t GetValueCount() const { return static_cast<int32_t>(vertices.size()); }

    std::vector<double> vertices;  // 6 doubles a vertex
};

// A shading from a shading dictionary or stream (stream: the stream value of
// a stream resource, or none); null for every unusable shading.
CSLShading* PdfCreateShading(const CHULObjectHandle& value, const CHULObjectHandle& stream);
CSLShading* PdfCreateFunctionShading(const CHULObjectHandle& dict);
CSLShading* PdfCreateAxialShading(const CHULObjectHandle& dict);
CSLShading* PdfCreateRadialShading(const CHULObjectHandle& dict);
CSLShading* PdfCreateMeshShading(const CHULObjectHandle& dict, const CHULObjectHandle& stream);
