// Colour spaces from PDF values, and the image colour maps of a document.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "hul/PdfColorSpace.h"
#include "hul/PdfStream.h"

namespace {

// The type is tested first, so a value of another kind is simply no match. The second spelling is
// the short form, as in G for DeviceGray.
bool NameIs(const CHULObjectHandle& value, const char* a, const char* b = nullptr)
{
    if (value.GetType() != PDFOBJ_NAME)
        return false;
    const char* name = value.GetName();
    return std::strcmp(name, a) == 0 || (b && std::strcmp(name, b) == 0);
}

// count numbers of an array into out (elements that are not numbers read 0);
// false when value is not an array of exactly count elements.
bool ReadExactly(const CHULObjectHandle& value, int32_t count, double* out)
{
    // On this return out is untouched. The callers that pass a field of a new colour space and
    // ignore the result depend on it: the field keeps its initial value.
    if (value.GetType() != PDFOBJ_ARRAY || value.ArrayGetCount() != count)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CHULObjectHandle item = value.ArrayGetAt(i);
        out[i] = item.IsNumber() ? item.GetNumber() : 0;
    }
    return true;
}

// With no second element the null handle fails the callers' dictionary test, so they need no count
// check of their own.
CHULObjectHandle ParamDict(const CHULObjectHandle& array)
{
    return array.ArrayGetCount() >= 2 ? array.ArrayGetAt(1) : CHULObjectHandle::Null();
}

// The alternate and the tint transform of Separation and DeviceN.
CPdfColorSpace* MakeTintSpace(int32_t family, std::vector<std::string> names, const CHULObjectHandle& array)
{
    // Both parts stay in unique pointers until the space is built, so an alternate that was
    // already made is freed when the function cannot be created.
    std::unique_ptr<CPdfColorSpace> alternate(PdfCreateColorSpace(array.ArrayGetAt(2)));
    if (!alternate)
        return nullptr;
    std::unique_ptr<CPdfFunction> transform(PdfCreateFunction(array.ArrayGetAt(3)));
    if (!transform)
        return nullptr;
    return new CPdfTintColorSpace(family, std::move(names), alternate.release(), transform.release());
}

}  // namespace

// Builds the space for a name or an array whose first element names the family, and calls itself
// through the family makers for base, alternate and underlying spaces. The caller owns the result.
// A missing or null value means DeviceGray, whereas an unknown family gives null.
CPdfColorSpace* PdfCreateColorSpace(const CHULObjectHandle& value)
{
    if (value.IsNone() || value.IsNull())
        return new CPdfDeviceGrayColorSpace();
    // A bare name works only for families that need no parameters; a name such as CalRGB or
    // Indexed gives null here, because its parameters can only come in an array.
    if (value.GetType() == PDFOBJ_NAME) {
        if (NameIs(value, "DeviceGray", "G"))
            return new CPdfDeviceGrayColorSpace();
        if (NameIs(value, "DeviceRGB", "RGB"))
            return new CPdfDeviceRGBColorSpace();
        if (NameIs(value, "DeviceCMYK", "CMYK"))
            return new CPdfDeviceCMYKColorSpace();
        if (NameIs(value, "Pattern"))
            return new CPdfPatternColorSpace(nullptr);
        return nullptr;
    }
    if (value.GetType() != PDFOBJ_ARRAY || value.ArrayGetCount() < 1)
        return nullptr;
    const CHULObjectHandle family = value.ArrayGetAt(0);
    // The device families are accepted in array form too, and further elements are ignored.
    if (NameIs(family, "DeviceGray", "G"))
        return new CPdfDeviceGrayColorSpace();
    if (NameIs(family, "DeviceRGB", "RGB"))
        return new CPdfDeviceRGBColorSpace();
    if (NameIs(family, "DeviceCMYK", "CMYK"))
        return new CPdfDeviceCMYKColorSpace();
    if (NameIs(family, "CalGray"))
        return PdfCreateCalGrayColorSpace(value);
    if (NameIs(family, "CalRGB"))
        return PdfCreateCalRGBColorSpace(value);
    if (NameIs(family, "Lab"))
        return PdfCreateLabColorSpace(value);
    if (NameIs(family, "ICCBased"))
        return PdfCreateICCBasedColorSpace(value);
    if (NameIs(family, "Indexed", "I"))
        return PdfCreateIndexedColorSpace(value);
    if (NameIs(family, "Separation"))
        return PdfCreateSeparationColorSpace(value);
    if (NameIs(family, "DeviceN"))
        return PdfCreateDeviceNColorSpace(value);
    if (NameIs(family, "Pattern"))
        return PdfCreatePatternColorSpace(value);
    return nullptr;
}

CPdfColorSpace* PdfCreateIndexedColorSpace(const CHULObjectHandle& array)
{
    if (array.ArrayGetCount() != 4)
        return nullptr;
    std::unique_ptr<CPdfColorSpace> base(PdfCreateColorSpace(array.ArrayGetAt(1)));
    CHULObjectHandle hival = array.ArrayGetAt(2);
    // The index runs over bytes: hival is 0 to 255, and the base holds at most 8 components.
    if (!base || hival.GetType() != PDFOBJ_INTEGER || hival.GetInteger() < 0 || hival.GetInteger() > 255 ||
        base->GetComponentCount() < 1 || base->GetComponentCount() > kPdfMaxColorComponents ||
        base->GetFamily() == PDFCS_INDEXED || base->GetFamily() == PDFCS_PATTERN)
        return nullptr;
    // One row of base components for each index from 0 to hival: hival 255 over an RGB base needs
    // 256 * 3 = 768 bytes. BaseComponents reads without checking the size, so a shorter table must
    // be refused here.
    const size_t needed = static_cast<size_t>(hival.GetInteger() + 1) * base->GetComponentCount();
    std::vector<uint8_t> lookup;
    CHULObjectHandle table = array.ArrayGetAt(3);
    if (table.GetType() == PDFOBJ_STREAM) {
        CPdfStreamRef data(table.GetStream(), false);
        if (!data)
            return nullptr;
        data->Rewind();
        lookup.resize(needed);
        int64_t got = 0;
        // A stream that ends early is refused. One that is longer passes, and its remaining bytes
        // are not read.
        if (!data->Read(lookup.data(), static_cast<int64_t>(needed), &got) || got != static_cast<int64_t>(needed))
            return nullptr;
    } else if (table.GetType() == PDFOBJ_STRING) {
        const std::string bytes = table.GetStringBytes();
        if (bytes.size() < needed)
            return nullptr;
        // Extra bytes of a string are cut off, so the lookup has the same exact size as one read
        // from a stream.
        lookup.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(needed));
    } else {
        return nullptr;
    }
    // The new space takes over the base, which is released from its unique pointer only after
    // every check has passed.
    return new CPdfIndexedColorSpace(base.release(), hival.GetInteger(), std::move(lookup));
}

CPdfColorSpace* PdfCreateICCBasedColorSpace(const CHULObjectHandle& array)
{
    if (array.ArrayGetCount() < 2)
        return nullptr;
    // The element is fetched twice: resolved, to read the stream's dictionary, and raw, because
    // only the raw value still shows whether it was a reference.
    CHULObjectHandle raw = array.ArrayGetRawAt(1);
    CHULObjectHandle stream = array.ArrayGetAt(1);
    if (stream.GetType() != PDFOBJ_STREAM)
        return nullptr;
    CHULObjectHandle nValue = stream.DictGet(PdfNames::N);
    if (nValue.GetType() != PDFOBJ_INTEGER)
        return nullptr;
    const int32_t n = nValue.GetInteger();
    // The bound also protects the fixed arrays: the range buffer below and the space's rangeMin
    // and rangeMax are indexed up to n.
    if (n < 1 || n > kPdfMaxColorComponents)
        return nullptr;
    std::unique_ptr<CPdfColorSpace> alternate;
    CHULObjectHandle given = stream.DictGet(PdfNames::Alternate);
    if (!given.IsNull() && !given.IsNone())
        alternate.reset(PdfCreateColorSpace(given));
    // An alternate that is missing, invalid or of the wrong size is replaced by the device space
    // with n components. With N = 4 and an alternate of DeviceRGB, DeviceCMYK is used; with N = 2
    // no device space fits, so the whole space is refused.
    if (!alternate || alternate->GetComponentCount() != n) {
        alternate.reset(n == 1 ? static_cast<CPdfColorSpace*>(new CPdfDeviceGrayColorSpace())
                        : n == 3 ? static_cast<CPdfColorSpace*>(new CPdfDeviceRGBColorSpace())
                        : n == 4 ? static_cast<CPdfColorSpace*>(new CPdfDeviceCMYKColorSpace())
                                 : nullptr);
        if (!alternate)
            return nullptr;
    }
    auto* space = new CPdfICCBasedColorSpace(n, alternate.release());
    double range[2 * kPdfMaxColorComponents];
    // Range lists the minimum and maximum of each component in turn, six numbers for N = 3. An
    // array of another length is ignored as a whole and the initial ranges stay.
    if (ReadExactly(stream.DictGet(PdfNames::Range), 2 * n, range)) {
        for (int32_t i = 0; i < n; ++i) {
            space->rangeMin[i] = range[2 * i];
            space->rangeMax[i] = range[2 * i + 1];
        }
    }
    // A profile stream given directly in the array leaves the handle unset.
    if (raw.GetType() == PDFOBJ_REFERENCE)
        space->profile = raw;
    return space;
}

// Only a missing parameter dictionary makes this fail. An entry that is absent or has the wrong
// length leaves its field as the constructor set it.
CPdfColorSpace* PdfCreateLabColorSpace(const CHULObjectHandle& array)
{
    CHULObjectHandle dict = ParamDict(array);
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    auto* space = new CPdfLabColorSpace();
    ReadExactly(dict.DictGetByName("WhitePoint"), 3, space->whitePoint);
    ReadExactly(dict.DictGetByName("BlackPoint"), 3, space->blackPoint);
    ReadExactly(dict.DictGet(PdfNames::Range), 4, space->range);
    // The scales derive from the white point, so they can be computed only after it has been read.
    space->ComputeScales();
    return space;
}

// As with Lab, only the dictionary is required; gamma has one number per channel and the matrix
// nine, and either is ignored at any other length.
CPdfColorSpace* PdfCreateCalRGBColorSpace(const CHULObjectHandle& array)
{
    CHULObjectHandle dict = ParamDict(array);
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    auto* space = new CPdfCalRGBColorSpace();
    ReadExactly(dict.DictGetByName("WhitePoint"), 3, space->whitePoint);
    ReadExactly(dict.DictGetByName("BlackPoint"), 3, space->blackPoint);
    ReadExactly(dict.DictGetByName("Gamma"), 3, space->gamma);
    ReadExactly(dict.DictGet(PdfNames::Matrix), 9, space->matrix);
    return space;
}

CPdfColorSpace* PdfCreateCalGrayColorSpace(const CHULObjectHandle& array)
{
    CHULObjectHandle dict = ParamDict(array);
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    auto* space = new CPdfCalGrayColorSpace();
    ReadExactly(dict.DictGetByName("WhitePoint"), 3, space->whitePoint);
    ReadExactly(dict.DictGetByName("BlackPoint"), 3, space->blackPoint);
    CHULObjectHandle gamma = dict.DictGetByName("Gamma");
    // Gamma is a single number here, not an array of three as in CalRGB.
    if (gamma.IsNumber())
        space->gamma = gamma.GetNumber();
    return space;
}

CPdfColorSpace* PdfCreateSeparationColorSpace(const CHULObjectHandle& array)
{
    // The four elements are the family, the colorant name, the alternate and the tint transform.
    if (array.ArrayGetCount() != 4)
        return nullptr;
    CHULObjectHandle name = array.ArrayGetAt(1);
    if (name.GetType() != PDFOBJ_NAME)
        return nullptr;
    return MakeTintSpace(PDFCS_SEPARATION, {name.GetName()}, array);
}

CPdfColorSpace* PdfCreateDeviceNColorSpace(const CHULObjectHandle& array)
{
    // A fifth element is allowed but not read.
    if (array.ArrayGetCount() != 4 && array.ArrayGetCount() != 5)
        return nullptr;
    CHULObjectHandle names = array.ArrayGetAt(1);
    // More colorants than the fixed arrays hold are refused.
    if (names.GetType() != PDFOBJ_ARRAY || names.ArrayGetCount() < 1 ||
        names.ArrayGetCount() > kPdfMaxColorComponents)
        return nullptr;
    std::vector<std::string> colorants;
    for (int32_t i = 0; i < names.ArrayGetCount(); ++i) {
        CHULObjectHandle name = names.ArrayGetAt(i);
        if (name.GetType() != PDFOBJ_NAME)
            return nullptr;
        // The name is copied into a string, so the list does not depend on the handle, which goes
        // away with each round of the loop.
        colorants.emplace_back(name.GetName());
    }
    return MakeTintSpace(PDFCS_DEVICEN, std::move(colorants), array);
}

CPdfColorSpace* PdfCreatePatternColorSpace(const CHULObjectHandle& array)
{
    const int32_t count = array.ArrayGetCount();
    if (count != 1 && count != 2)
        return nullptr;
    if (count == 1)
        return new CPdfPatternColorSpace(nullptr);
    CPdfColorSpace* under = PdfCreateColorSpace(array.ArrayGetAt(1));
    // An underlying space that is given but cannot be created makes the pattern space fail too,
    // instead of passing for one without an underlying space.
    return under ? new CPdfPatternColorSpace(under) : nullptr;
}

// The strict order the map needs: the scalar fields first, then the ranges component by component.
// The colour space is compared by address, so two equal but separate space objects get separate
// maps.
bool CPdfImageColorMap::Key::operator<(const Key& other) const
{
    auto fields = [](const Key& k) { return std::tie(k.decodeFlag, k.components, k.bits, k.space); };
    if (fields(*this) != fields(other))
        return fields(*this) < fields(other);
    // All slots are compared, not just the used ones, so equal keys must also agree in the slots
    // beyond their component count.
    for (int32_t i = 0; i < kPdfMaxColorComponents; ++i) {
        if (low[i] != other.low[i])
            return low[i] < other.low[i];
        if (width[i] != other.width[i])
            return width[i] < other.width[i];
    }
    return false;
}

CPdfImageColorMap::~CPdfImageColorMap()
{
    if (m_space)
        m_space->Release();
}

int32_t CPdfImageColorMap::Release()
{
    const int32_t count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

// Fills the key and takes a reference to the space, but builds no table; BuildLookup does that
// once the map is known to be new. After a failure the map can only be released.
bool CPdfImageColorMap::Init(int32_t bits, const CHULObjectHandle& decode, CPdfColorSpace* space)
{
    if (space == nullptr || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return false;
    m_key.bits = bits;
    m_key.space = space;
    m_space = space;
    // The reference is taken before the remaining checks, and the destructor gives it back even
    // when one of them fails. It also keeps the address in the key from being reused by another
    // space while the map lives.
    space->AddRef();
    const int32_t maxSample = (1 << bits) - 1;
    const int32_t count = space->GetComponentCount();
    if (count < 1 || count > kPdfMaxColorComponents)
        return false;
    if (decode.IsNone() || decode.IsNull()) {
        m_key.components = count;
        space->GetDefaultRanges(m_key.low, m_key.width, maxSample);
        return true;
    }
    // The integer division lets one odd element at the end pass: seven numbers still serve three
    // components, and the last is ignored.
    if (decode.GetType() != PDFOBJ_ARRAY || decode.ArrayGetCount() / 2 != count)
        return false;
    m_key.components = count;
    for (int32_t i = 0; i < count; ++i) {
        CHULObjectHandle low = decode.ArrayGetAt(2 * i);
        CHULObjectHandle high = decode.ArrayGetAt(2 * i + 1);
        if (!low.IsNumber() || !high.IsNumber())
            return false;
        m_key.low[i] = low.GetNumber();
        // The width may be negative. A Decode of [1 0] gives low 1 and width -1, so sample 0 maps
        // to 1 and the largest sample to 0, an inverted image.
        m_key.width[i] = high.GetNumber() - low.GetNumber();
    }
    // The flag is part of the key, so an explicit Decode gets its own map even when it equals the
    // default ranges.
    m_key.decodeFlag = 1;
    return true;
}

// Works out the decoded components for every sample value in advance, so that GetRGB only looks
// them up. It needs a successful Init, which sets the key and the space.
void CPdfImageColorMap::BuildLookup()
{
    const int32_t maxSample = (1 << m_key.bits) - 1;
    const int32_t count = m_key.components;
    // Finished colours are worth keeping only when one sample decides the colour: 8 bits then need
    // 256 flags and 768 channel values, while several components would need an entry for each
    // combination.
    if (count == 1 && m_key.bits <= 8) {
        m_cacheFlags.assign(static_cast<size_t>(maxSample) + 1, 0);
        m_cacheRGB.assign(3 * (static_cast<size_t>(maxSample) + 1), 0);
    }
    if (m_space->GetFamily() == PDFCS_INDEXED) {
        const auto* indexed = static_cast<const CPdfIndexedColorSpace*>(m_space);
        m_lookupSpace = indexed->GetBase();
        m_lookupCount = m_lookupSpace->GetComponentCount();
        // One entry per sample value; an index beyond hival takes the last entry.
        m_lookupEntries = maxSample + 1;
        m_lookup.assign(static_cast<size_t>(m_lookupEntries * m_lookupCount), 0);
        for (int64_t q = 0; q <= maxSample; ++q) {
            // The added 0.5 makes the cast round: with 4 bits and the default range, sample 7
            // gives 7.5 and so index 7. The clamp keeps the cast defined for extreme Decode
            // values, and BaseComponents limits the index to hival.
            const double d = q * m_key.width[0] / maxSample + m_key.low[0] + 0.5;
            const int64_t index = std::isfinite(d) ? static_cast<int64_t>(std::clamp(d, -1.0, 256.0)) : 0;
            indexed->BaseComponents(index, &m_lookup[static_cast<size_t>(q * m_lookupCount)]);
        }
        return;
    }
    // A Separation has a single tint, so the tint function can be run once per sample value here
    // and never per pixel. DeviceN may have several colorants and takes the general path below.
    if (m_space->GetFamily() == PDFCS_SEPARATION) {
        const auto* separation = static_cast<const CPdfTintColorSpace*>(m_space);
        m_lookupSpace = separation->GetAlternate();
        m_lookupCount = std::min(m_lookupSpace->GetComponentCount(), kPdfMaxColorComponents);
        m_lookupEntries = maxSample + 1;
        m_lookup.assign(static_cast<size_t>(m_lookupEntries * m_lookupCount), 0);
        for (int64_t q = 0; q <= maxSample; ++q) {
            // With 8 bits and the default range, sample 51 gives the tint 51 / 255 = 0.2.
            const double tint = q * m_key.width[0] / maxSample + m_key.low[0];
            double out[kPdfMaxColorComponents] = {};
            separation->Tint(&tint, out);
            std::copy(out, out + m_lookupCount, &m_lookup[static_cast<size_t>(q * m_lookupCount)]);
        }
        return;
    }
    // One row per sample value with one column per component, since each component has its own
    // range. For 8-bit RGB, sample 128 of the second component is at 128 * 3 + 1 = 385 and holds
    // 128 / 255, about 0.502.
    m_lookupEntries = maxSample + 1;
    m_lookup.assign(static_cast<size_t>(m_lookupEntries * count), 0);
    for (int64_t q = 0; q <= maxSample; ++q)
        for (int32_t i = 0; i < count; ++i)
            m_lookup[static_cast<size_t>(q * count + i)] = q * m_key.width[i] / maxSample + m_key.low[i];
}

void CPdfImageColorMap::GetRGB(const uint8_t* sample, double rgb[3], bool fast)
{
    // Sample bytes beyond the lookup (more than maxSample) take its last entry.
    auto entry = [this](uint8_t s) { return std::min<int64_t>(s, m_lookupEntries - 1); };
    // For Indexed and Separation the rows already hold components of the base or alternate space,
    // so the first sample alone picks the row and that space converts it.
    if (m_lookupSpace) {
        m_lookupSpace->GetRGB(&m_lookup[static_cast<size_t>(entry(sample[0]) * m_lookupCount)], rgb, fast);
        return;
    }
    const bool cached = !m_cacheFlags.empty();
    const auto s0 = static_cast<size_t>(entry(sample[0]));
    // The flag tells a colour already computed from the zeros the cache starts with, which would
    // otherwise read as black.
    if (cached && m_cacheFlags[s0]) {
        std::copy(&m_cacheRGB[3 * s0], &m_cacheRGB[3 * s0] + 3, rgb);
        return;
    }
    const int32_t count = m_key.components;
    double components[kPdfMaxColorComponents] = {};
    for (int32_t i = 0; i < count; ++i)
        components[i] = m_lookup[static_cast<size_t>(entry(sample[i]) * count + i)];
    m_space->GetRGB(components, rgb, fast);
    if (cached) {
        std::copy(rgb, rgb + 3, &m_cacheRGB[3 * s0]);
        m_cacheFlags[s0] = 1;
    }
}

// Returns the shared map for these settings with a reference the caller must release, or null when
// Init refuses them. A candidate map is made on every call, because Init is what works out the
// key.
CPdfImageColorMap* CPdfImageColorMapCache::Get(int32_t bits, const CHULObjectHandle& decode, CPdfColorSpace* space)
{
    auto* map = new CPdfImageColorMap();
    map->AddRef();
    if (!map->Init(bits, decode, space)) {
        map->Release();
        return nullptr;
    }
    std::lock_guard guard(m_lock);
    auto [it, inserted] = m_maps.emplace(map->GetKey(), map);
    if (!inserted) {
        // An equal map is already there, so the candidate gives up its reference; its lookup was
        // never built, which keeps a hit cheap.
        map->Release();
        map = it->second;
    } else {
        // Built while the lock is held, so another thread asking for the same key cannot receive
        // the map with its tables unfinished.
        map->BuildLookup();
    }
    map->AddRef();  // the caller's; the cache keeps its own
    return map;
}

void CPdfImageColorMapCache::Clear()
{
    std::lock_guard guard(m_lock);
    // Only the cache's own references are dropped; a map that a caller still holds lives on until
    // that caller releases it.
    for (auto& [key, map] : m_maps)
        map->Release();
    m_maps.clear();
}

size_t CPdfImageColorMapCache::Size()
{
    std::lock_guard guard(m_lock);
    return m_maps.size();
}

CPdfImageColorMap* PdfGetImageColorMap(CPdfImageColorMapCache* cache, int32_t bits, const CHULObjectHandle& decode,
                                       CPdfColorSpace* space)
{
    // Without a cache there is no map at all, so callers must expect null here as well as for
    // refused settings.
    return cache ? cache->Get(bits, decode, space) : nullptr;
}
