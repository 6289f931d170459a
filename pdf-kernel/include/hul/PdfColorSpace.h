/*
 * Turns arrays of colour components into gray, RGB or CMYK through virtual calls on one abstract
 * class. Spaces built on another one (ICC-based, indexed, tint, pattern) own it through a
 * unique_ptr, so a conversion can pass down a chain of spaces until one computes the colour
 * itself. Image samples take a second path: a per-document cache finds or makes a map for the
 * bits, Decode and space, and that map turns sample bytes into RGB. Spaces and maps handed around
 * on their own live by their counts, whereas a sub-space lives and dies with its parent and must
 * not be given to a second owner.
 */
#pragma once
// Colour spaces: components of a content stream, an image or a shading to
// gray, RGB or CMYK in 0..1. Reference-counted (0 when made); sub-spaces and
// tint transforms are owned by their parent. PdfCreateColorSpace builds one
// from a PDF value; image colour maps pair a space with bits and a Decode.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hul/PdfFunction.h"
#include "hul/PdfValue.h"

// Each concrete class answers one fixed value from GetFamily, except CPdfTintColorSpace, which
// serves both Separation and DeviceN and returns the value its constructor was given.
enum PdfColorSpaceFamily : int32_t {
    PDFCS_DEVICEGRAY = 0,
    PDFCS_DEVICERGB = 1,
    PDFCS_DEVICECMYK = 2,
    PDFCS_CALGRAY = 3,
    PDFCS_CALRGB = 4,
    PDFCS_LAB = 5,
    PDFCS_ICCBASED = 6,
    PDFCS_INDEXED = 7,
    PDFCS_SEPARATION = 8,
    PDFCS_DEVICEN = 9,
    PDFCS_PATTERN = 10,
};

// Spaces of more components than this are refused.
constexpr int32_t kPdfMaxColorComponents = 8;

double PdfClip01(double x);
void PdfPackBGRA(double r, double g, double b, uint8_t out[4]);

// A new space must supply Copy, GetFamily, GetRGB and GetComponentCount; gray, CMYK and default
// ranges have base versions to override where they do not fit. The input pointers carry no length,
// so callers must provide at least GetComponentCount() doubles.
class CPdfColorSpace {
public:
    CPdfColorSpace() = default;
    // Copying by value is barred because the reference count belongs to one object and derived
    // classes own sub-spaces; Copy() makes a separate object instead.
    CPdfColorSpace(const CPdfColorSpace&) = delete;
    CPdfColorSpace& operator=(const CPdfColorSpace&) = delete;
    // Has to be virtual: parents delete their sub-spaces through a unique_ptr to this base class.
    virtual ~CPdfColorSpace() = default;
    virtual CPdfColorSpace* Copy() const = 0;
    virtual int32_t GetFamily() const = 0;
    virtual void GetGray(const double* in, double* gray) const;
    virtual void GetRGB(const double* in, double rgb[3], bool fast) const = 0;
    virtual void GetCMYK(const double* in, double cmyk[4]) const;
    virtual int32_t GetComponentCount() const = 0;
    // Fills one low and one width per component, so both arrays need GetComponentCount() elements.
    // Lab, ICCBased and Indexed replace it, as their ranges depend on the space; the other classes
    // here inherit it.
    virtual void GetDefaultRanges(double* low, double* width, int32_t maxSample) const;

    // Answers the new count. A space starts at 0, so its first holder calls this to reach 1 before
    // any Release is due.
    int32_t AddRef() { return ++m_refCount; }
    int32_t Release();

private:
    // Atomic, so references may be taken and dropped on several threads. This covers the count
    // only, not the public fields of derived classes, which should be set before a space is
    // shared.
    std::atomic<int32_t> m_refCount{0};
};

class CPdfDeviceGrayColorSpace : public CPdfColorSpace {
public:
    CPdfColorSpace* Copy() const override { return new CPdfDeviceGrayColorSpace(); }
    int32_t GetFamily() const override { return PDFCS_DEVICEGRAY; }
    void GetGray(const double* in, double* gray) const override;
    void GetRGB(const double* in, double rgb[3], bool fast) const override;
    void GetCMYK(const double* in, double cmyk[4]) const override;
    int32_t GetComponentCount() const override { return 1; }
};

class CPdfDeviceRGBColorSpace : public CPdfColorSpace {
public:
    CPdfColorSpace* Copy() const override { return new CPdfDeviceRGBColorSpace(); }
    int32_t GetFamily() const override { return PDFCS_DEVICERGB; }
    void GetRGB(const double* in, double rgb[3], bool fast) const override;
    int32_t GetComponentCount() const override { return 3; }
};

class CPdfDeviceCMYKColorSpace : public CPdfColorSpace {
public:
    CPdfColorSpace* Copy() const override { return new CPdfDeviceCMYKColorSpace(); }
    int32_t GetFamily() const override { return PDFCS_DEVICECMYK; }
    void GetGray(const double* in, double* gray) const override;
    void GetRGB(const double* in, double rgb[3], bool fast) const override;
    void GetCMYK(const double* in, double cmyk[4]) const override;
    int32_t GetComponentCount() const override { return 4; }
};

// Inherits the device gray conversions and component count, and carries the calibration values as
// data. Copy must be overridden here, since the inherited one would return a plain DeviceGray
// space without them.
class CPdfCalGrayColorSpace : public CPdfDeviceGrayColorSpace {
public:
    CPdfColorSpace* Copy() const override;
    int32_t GetFamily() const override { return PDFCS_CALGRAY; }
    double whitePoint[3] = {1, 1, 1};
    double blackPoint[3] = {0, 0, 0};
    double gamma = 1;
};

// Same arrangement as CalGray, over device RGB. The defaults are neutral: gamma 1 and an identity
// matrix.
class CPdfCalRGBColorSpace : public CPdfDeviceRGBColorSpace {
public:
    CPdfColorSpace* Copy() const override;
    int32_t GetFamily() const override { return PDFCS_CALRGB; }
    double whitePoint[3] = {1, 1, 1};
    double blackPoint[3] = {0, 0, 0};
    double gamma[3] = {1, 1, 1};
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class CPdfLabColorSpace : public CPdfColorSpace {
public:
    CPdfColorSpace* Copy() const override;
    int32_t GetFamily() const override { return PDFCS_LAB; }
    void GetGray(const double* in, double* gray) const override;
    void GetRGB(const double* in, double rgb[3], bool fast) const override;
    void GetCMYK(const double* in, double cmyk[4]) const override;
    int32_t GetComponentCount() const override { return 3; }
    void GetDefaultRanges(double* low, double* width, int32_t maxSample) const override;
    // kr, kg, kb from the white point.
    void ComputeScales();
    double whitePoint[3] = {1, 1, 1};
    double blackPoint[3] = {0, 0, 0};
    // Minimum and maximum of a*, then of b*. There are four numbers for three components because
    // L* has no entry; PDF fixes it at 0 to 100.
    double range[4] = {-100, 100, -100, 100};
    // Derived from whitePoint by ComputeScales. Assigning whitePoint does not update it, so call
    // ComputeScales after every change and before converting.
    double scale[3] = {1, 1, 1};
};

// Every conversion goes to the alternate space and none here reads the profile. The alternate must
// not be null, and n should equal its component count, because the input array is passed on
// unchanged.
class CPdfICCBasedColorSpace : public CPdfColorSpace {
public:
    CPdfICCBasedColorSpace(int32_t n, CPdfColorSpace* alternate) : m_n(n), m_alternate(alternate) {}
    CPdfColorSpace* Copy() const override;
    int32_t GetFamily() const override { return PDFCS_ICCBASED; }
    void GetGray(const double* in, double* gray) const override { m_alternate->GetGray(in, gray); }
    // The caller's fast flag is dropped: the alternate is always asked with false.
    void GetRGB(const double* in, double rgb[3], bool) const override { m_alternate->GetRGB(in, rgb, false); }
    void GetCMYK(const double* in, double cmyk[4]) const override { m_alternate->GetCMYK(in, cmyk); }
    int32_t GetComponentCount() const override { return m_n; }
    void GetDefaultRanges(double* low, double* width, int32_t maxSample) const override;
    const CPdfColorSpace* GetAlternate() const { return m_alternate.get(); }
    // Fixed at kPdfMaxColorComponents elements, so n may not exceed 8. The default range is 0 to 1
    // for each component.
    double rangeMin[kPdfMaxColorComponents] = {};
    double rangeMax[kPdfMaxColorComponents] = {1, 1, 1, 1, 1, 1, 1, 1};
    CHULObjectHandle profile;

private:
    int32_t m_n;
    std::unique_ptr<CPdfColorSpace> m_alternate;
};

// The single input component is a palette index, and the lookup bytes are entries of the base
// space laid end to end. With hival 3 over an RGB base there are 4 x 3 = 12 bytes, and entry 2
// occupies bytes 6 to 8.
class CPdfIndexedColorSpace : public CPdfColorSpace {
public:
    // lookup holds (hival + 1) x the base's component count bytes.
    CPdfIndexedColorSpace(CPdfColorSpace* base, int32_t hival, std::vector<uint8_t> lookup)
        : m_base(base), m_hival(hival), m_lookup(std::move(lookup))
    {
    }
    CPdfColorSpace* Copy() const override;
    int32_t GetFamily() const override { return PDFCS_INDEXED; }
    void GetGray(const double* in, double* gray) const override;
    void GetRGB(const double* in, double rgb[3], bool fast) const override;
    void GetCMYK(const double* in, double cmyk[4]) const override;
    int32_t GetComponentCount() const override { return 1; }
    void GetDefaultRanges(double* low, double* width, int32_t maxSample) const override;
    const CPdfColorSpace* GetBase() const { return m_base.get(); }
    int32_t GetHival() const { return m_hival; }
    const std::vector<uint8_t>& GetLookup() const { return m_lookup; }
    // The base components of palette entry index, clamped to 0..hival.
    void BaseComponents(int64_t index, double* out) const;

private:
    void Base(const double* in, double* out) const;
    std::unique_ptr<CPdfColorSpace> m_base;
    int32_t m_hival;
    std::vector<uint8_t> m_lookup;
};

// Separation (one tint) and DeviceN (N tints): the tints through the tint
// transform into the alternate space.
class CPdfTintColorSpace : public CPdfColorSpace {
public:
    // Takes ownership of alternate and transform. The number of names becomes the component count,
    // so it has to match the number of inputs the transform expects: one for Separation, N for
    // DeviceN.
    CPdfTintColorSpace(int32_t family, std::vector<std::string> names, CPdfColorSpace* alternate,
                       CPdfFunction* transform)
        : m_family(family), m_names(std::move(names)), m_alternate(alternate), m_transform(transform)
    {
    }
    CPdfColorSpace* Copy() const override;
    int32_t GetFamily() const override { return m_family; }
    void GetGray(const double* in, double* gray) const override;
    void GetRGB(const double* in, double rgb[3], bool fast) const override;
    void GetCMYK(const double* in, double cmyk[4]) const override;
    int32_t GetComponentCount() const override { return static_cast<int32_t>(m_names.size()); }
    const std::vector<std::string>& GetNames() const { return m_names; }
    const CPdfColorSpace* GetAlternate() const { return m_alternate.get(); }
    // The alternate's components of the tints.
    void Tint(const double* in, double* out) const;

private:
    int32_t m_family;
    std::vector<std::string> m_names;
    std::unique_ptr<CPdfColorSpace> m_alternate;
    std::unique_ptr<CPdfFunction> m_transform;
};
using CPdfSeparationColorSpace = CPdfTintColorSpace;
using CPdfDeviceNColorSpace = CPdfTintColorSpace;

class CPdfPatternColorSpace : public CPdfColorSpace {
public:
    explicit CPdfPatternColorSpace(CPdfColorSpace* under) : m_under(under) {}
    CPdfColorSpace* Copy() const override;
    int32_t GetFamily() const override { return PDFCS_PATTERN; }
    void GetGray(const double* in, double* gray) const override;
    void GetRGB(const double* in, double rgb[3], bool fast) const override;
    void GetCMYK(const double* in, double cmyk[4]) const override;
    // Zero, because a pattern is selected by name. An uncoloured tiling pattern also takes colour
    // components, but those belong to the underlying space, so size buffers for them from
    // GetUnderlying().
    int32_t GetComponentCount() const override { return 0; }
    const CPdfColorSpace* GetUnderlying() const { return m_under.get(); }

private:
    std::unique_ptr<CPdfColorSpace> m_under;
};

// A new space (count 0) or null.
CPdfColorSpace* PdfCreateColorSpace(const CHULObjectHandle& value);
// The builders from here on take the array form of a space, whose first element names the family.
// The Separation and DeviceN ones both lead to CPdfTintColorSpace.
CPdfColorSpace* PdfCreateIndexedColorSpace(const CHULObjectHandle& array);
CPdfColorSpace* PdfCreateICCBasedColorSpace(const CHULObjectHandle& array);
CPdfColorSpace* PdfCreateLabColorSpace(const CHULObjectHandle& array);
CPdfColorSpace* PdfCreateCalRGBColorSpace(const CHULObjectHandle& array);
CPdfColorSpace* PdfCreateCalGrayColorSpace(const CHULObjectHandle& array);
CPdfColorSpace* PdfCreateDeviceNColorSpace(const CHULObjectHandle& array);
CPdfColorSpace* PdfCreateSeparationColorSpace(const CHULObjectHandle& array);
CPdfColorSpace* PdfCreatePatternColorSpace(const CHULObjectHandle& array);

// The sample lookup of one image: a space, bits per component and a Decode.
class CPdfImageColorMap {
public:
    struct Key {
        int32_t decodeFlag = 0;
        int32_t components = 0;
        int32_t bits = 0;
        const CPdfColorSpace* space = nullptr;
        // Zeroed in full, so elements past the component count hold a defined value when a key is
        // copied or compared.
        double low[kPdfMaxColorComponents] = {};
        double width[kPdfMaxColorComponents] = {};
        // Orders the cache's std::map, so it must be a strict weak ordering. Any new field that
        // changes the resulting colours has to take part, or two different images would share one
        // map.
        bool operator<(const Key& other) const;
    };

    // sample: one byte per component; values beyond the lookup are clamped.
    void GetRGB(const uint8_t* sample, double rgb[3], bool fast);
    int32_t AddRef() { return ++m_refCount; }
    int32_t Release();
    const Key& GetKey() const { return m_key; }

private:
    // Constructor and destructor are private: only the cache can make a map, and holders give it
    // up through Release instead of deleting it.
    friend class CPdfImageColorMapCache;
    CPdfImageColorMap() = default;
    ~CPdfImageColorMap();
    bool Init(int32_t bits, const CHULObjectHandle& decode, CPdfColorSpace* space);
    void BuildLookup();

    Key m_key;
    // Keeps the space alive as long as the map, which matters because the space pointers in m_key
    // and m_lookupSpace own nothing.
    CPdfColorSpace* m_space = nullptr;  // one reference held
    const CPdfColorSpace* m_lookupSpace = nullptr;
    int32_t m_lookupCount = 0;
    int64_t m_lookupEntries = 0;
    std::vector<double> m_lookup;
    std::vector<uint8_t> m_cacheFlags;
    std::vector<double> m_cacheRGB;
    std::atomic<int32_t> m_refCount{0};
};

// The image colour maps of one document, shared by equal keys; locked, so
// that the pages of one document may be read on several threads.
class CPdfImageColorMapCache {
public:
    CPdfImageColorMapCache() = default;
    // A member-wise copy would put the same raw map pointers into two caches without adding
    // references.
    CPdfImageColorMapCache(const CPdfImageColorMapCache&) = delete;
    CPdfImageColorMapCache& operator=(const CPdfImageColorMapCache&) = delete;
    // Clear is needed here because destroying m_maps alone would drop the raw pointers without
    // releasing the maps.
    ~CPdfImageColorMapCache() { Clear(); }
    // The shared map with a reference for the caller, or null.
    CPdfImageColorMap* Get(int32_t bits, const CHULObjectHandle& decode, CPdfColorSpace* space);
    void Clear();
    size_t Size();

private:
    // Not recursive: a method holding it must not call another method that locks it.
    std::mutex m_lock;
    std::map<CPdfImageColorMap::Key, CPdfImageColorMap*> m_maps;
};

// Not a friend of CPdfImageColorMap, so it cannot construct a map itself and depends on a cache
// for one.
CPdfImageColorMap* PdfGetImageColorMap(CPdfImageColorMapCache* cache, int32_t bits, const CHULObjectHandle& decode,
                                       CPdfColorSpace* space);
