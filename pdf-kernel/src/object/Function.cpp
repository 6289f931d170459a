// PDF functions: the common keys, identity, sampled, exponential and
// stitching functions, and the factory.
#include "hul/PdfFunction.h"

#include <algorithm>
#include <cmath>

#include "hul/PdfStream.h"

namespace {

// Stitching functions inside stitching functions, at most.
constexpr int32_t kMaxFunctionDepth = 16;

// The numbers of an array value; false when it is not an array of numbers.
bool ReadNumbers(const CHULObjectHandle& value, std::vector<double>* out)
{
    // An empty array succeeds with no numbers, so callers check the count themselves. After a
    // failure, out may hold the numbers read so far.
    out->clear();
    if (value.GetType() != PDFOBJ_ARRAY)
        return false;
    for (int32_t i = 0; i < value.ArrayGetCount(); ++i) {
        CHULObjectHandle item = value.ArrayGetAt(i);
        if (!item.IsNumber())
            return false;
        out->push_back(item.GetNumber());
    }
    return true;
}

// The bits of a stream, most significant first, with 0 after its end.
class SampleBits {
public:
    explicit SampleBits(CPDFStream* stream) : m_stream(stream) {}
    uint32_t Read(int32_t bits)
    {
        // Samples follow one another without alignment, and a byte's unused bits wait in m_byte
        // for the next call. With 4 bits, the byte A3 gives 10 and then 3.
        uint64_t value = 0;
        for (int32_t k = 0; k < bits; ++k) {
            if (m_count == 0) {
                const int c = m_stream ? m_stream->GetChar() : -1;
                m_byte = c < 0 ? 0 : static_cast<uint8_t>(c);
                m_count = 8;
            }
            --m_count;
            value = value << 1 | ((m_byte >> m_count) & 1);
        }
        return static_cast<uint32_t>(value);
    }

private:
    CPDFStream* m_stream;
    uint8_t m_byte = 0;
    int32_t m_count = 0;
};

}  // namespace

void CPdfFunction::GetDomain(double out[16]) const
{
    // Callers get all 16 places filled: a low and a high end for each input, then zeros.
    std::fill(out, out + 16, 0.0);
    std::copy(m_domain, m_domain + 2 * m_m, out);
}

void CPdfFunction::GetRange(double out[16]) const
{
    std::fill(out, out + 16, 0.0);
    std::copy(m_range, m_range + 2 * m_n, out);
}

// Domain is required and sets the number of inputs. Range may be absent, but if it is an array it
// must be valid, and it sets the number of outputs.
bool CPdfFunction::ReadCommon(const CHULObjectHandle& dict)
{
    std::vector<double> numbers;
    if (!ReadNumbers(dict.DictGet(PdfNames::Domain), &numbers))
        return false;
    // An odd last number is dropped, so five numbers make two pairs.
    m_m = static_cast<int32_t>(numbers.size() / 2);
    // Checked before the copy, which would otherwise run past the fixed array.
    if (m_m > kMaxInOut)
        return false;
    std::copy(numbers.begin(), numbers.begin() + 2 * m_m, m_domain);
    CHULObjectHandle range = dict.DictGet(PdfNames::Range);
    if (range.GetType() == PDFOBJ_ARRAY) {
        if (!ReadNumbers(range, &numbers))
            return false;
        m_hasRange = true;
        m_n = static_cast<int32_t>(numbers.size() / 2);
        if (m_n > kMaxInOut)
            return false;
        std::copy(numbers.begin(), numbers.begin() + 2 * m_n, m_range);
    }
    return true;
}

double CPdfFunction::Clip(double x, int32_t i, bool range) const
{
    const double* pairs = range ? m_range : m_domain;
    // The ends may be written in either order. A value that is not a number fails both comparisons
    // below and comes back unchanged.
    const double low = std::min(pairs[2 * i], pairs[2 * i + 1]);
    const double high = std::max(pairs[2 * i], pairs[2 * i + 1]);
    return x < low ? low : x > high ? high : x;
}

CPdfIdentityFunction::CPdfIdentityFunction()
{
    m_m = m_n = kMaxInOut;
    for (int32_t i = 0; i < kMaxInOut; ++i)
        m_domain[2 * i + 1] = 1;
    m_ok = true;
}

bool CPdfIdentityFunction::Transform(const double* in, double* out) const
{
    // The values are copied without clipping to the domain. Both arrays must have room for
    // kMaxInOut numbers, however many the caller uses.
    std::copy(in, in + kMaxInOut, out);
    return true;
}

CPdfSampledFunction::CPdfSampledFunction(const CHULObjectHandle& value)
{
    CHULObjectHandle dict = value.GetType() == PDFOBJ_STREAM ? value.GetStreamDict() : value;
    // Each early return leaves m_ok unset, and PdfCreateFunction then discards the object. A
    // sampled function needs a stream for its table and a Range for its outputs.
    if (value.GetType() != PDFOBJ_STREAM || !ReadCommon(dict) || !m_hasRange || m_m < 1 || m_n < 1)
        return;
    std::vector<double> numbers;
    if (!ReadNumbers(dict.DictGet(PdfNames::Size), &numbers) || static_cast<int32_t>(numbers.size()) != m_m)
        return;
    // The table: n values at each of the Size grid points, checked against the cap.
    int64_t count = m_n;
    for (int32_t i = 0; i < m_m; ++i) {
        // Each size must be a whole number within the cap before it is converted to an integer.
        if (numbers[i] < 1 || numbers[i] > kMaxSamples || numbers[i] != std::floor(numbers[i]))
            return;
        m_size[i] = static_cast<int32_t>(numbers[i]);
        count *= m_size[i];
        // Testing after each factor keeps the product small, so the next multiplication cannot
        // overflow.
        if (count > kMaxSamples)
            return;
    }
    CHULObjectHandle bitsValue = dict.DictGet(PdfNames::BitsPerSample);
    if (bitsValue.GetType() != PDFOBJ_INTEGER)
        return;
    const int32_t bits = bitsValue.GetInteger();
    if (bits < 1 || bits > 32)
        return;
    CHULObjectHandle encode = dict.DictGet(PdfNames::Encode);
    if (encode.IsNull()) {
        // Without Encode, the domain is spread over the whole grid, from 0 to the last index.
        for (int32_t i = 0; i < m_m; ++i)
            m_encode[2 * i + 1] = m_size[i] - 1;
    } else if (!ReadNumbers(encode, &numbers) || static_cast<int32_t>(numbers.size()) != 2 * m_m) {
        return;
    } else {
        std::copy(numbers.begin(), numbers.end(), m_encode);
    }
    CHULObjectHandle decode = dict.DictGet(PdfNames::Decode);
    if (decode.IsNull()) {
        // Without Decode, the samples are spread over Range.
        std::copy(m_range, m_range + 2 * m_n, m_decode);
    } else if (!ReadNumbers(decode, &numbers) || static_cast<int32_t>(numbers.size()) != 2 * m_n) {
        return;
    } else {
        std::copy(numbers.begin(), numbers.end(), m_decode);
    }
    // Samples the stream does not hold read as 0.
    CPdfStreamRef data(value.GetStream(), false);
    // GetStream may return a shared stream object that was read before, so reading must start
    // again at the beginning.
    if (data)
        data->Rewind();
    SampleBits reader(data.Get());
    // The largest sample value, so that stored samples run from 0 to 1. For 8 bits it is 255.
    const double scale = bits == 32 ? 4294967295.0 : static_cast<double>((uint64_t{1} << bits) - 1);
    m_samples.resize(static_cast<size_t>(count));
    for (auto& sample : m_samples)
        sample = reader.Read(bits) / scale;
    m_ok = true;
}

bool CPdfSampledFunction::Transform(const double* in, double* out) const
{
    int32_t lo[8];
    int32_t hi[8];
    double t[8];
    for (int32_t i = 0; i < m_m; ++i) {
        // Maps the input to a place on the grid. With Domain 0 to 1 and Encode 0 to 4, an input of
        // 0.3 gives 1.2, which lies between points 1 and 2 with t = 0.2.
        const double width = m_domain[2 * i + 1] - m_domain[2 * i];
        double e = m_encode[2 * i];
        if (width != 0 && std::isfinite(in[i]))
            e += (in[i] - m_domain[2 * i]) / width * (m_encode[2 * i + 1] - m_encode[2 * i]);
        // Clamping here also handles inputs outside the domain and keeps both neighbours inside
        // the table. On a grid point, lo and hi are the same.
        e = std::isfinite(e) ? std::clamp(e, 0.0, static_cast<double>(m_size[i] - 1)) : 0.0;
        lo[i] = static_cast<int32_t>(std::floor(e));
        hi[i] = static_cast<int32_t>(std::ceil(e));
        t[i] = e - lo[i];
    }
    // Two neighbours for each of up to 8 inputs make at most 256 corners.
    double corners[256];
    const int32_t cornerCount = 1 << m_m;
    for (int32_t j = 0; j < m_n; ++j) {
        for (int32_t c = 0; c < cornerCount; ++c) {
            int64_t index = 0;
            // The first input varies fastest in the table. With sizes 4 and 3, point (2, 1) has
            // index 2 + 4 * 1 = 6. Bit q of c chooses the upper or lower neighbour of input q.
            for (int32_t q = m_m - 1; q >= 0; --q)
                index = index * m_size[q] + ((c >> q) & 1 ? hi[q] : lo[q]);
            corners[c] = m_samples[static_cast<size_t>(index * m_n + j)];
        }
        // Neighbouring corners differ only in the current input, so each pass blends pairs and
        // halves the count: 4, 2, 1 for two inputs. Results go to places already read, so no
        // second array is needed.
        for (int32_t q = 0, count = cornerCount; q < m_m; ++q, count /= 2)
            for (int32_t k = 0; k < count / 2; ++k)
                corners[k] = (1 - t[q]) * corners[2 * k] + t[q] * corners[2 * k + 1];
        const double r = corners[0];
        // The blended value from 0 to 1 is stretched over Decode and then kept within Range.
        out[j] = Clip(m_decode[2 * j] + (m_decode[2 * j + 1] - m_decode[2 * j]) * r, j, true);
    }
    return true;
}

CPdfExponentialFunction::CPdfExponentialFunction(const CHULObjectHandle& value)
{
    CHULObjectHandle dict = value.GetType() == PDFOBJ_STREAM ? value.GetStreamDict() : value;
    if (!ReadCommon(dict) || m_m != 1)
        return;
    // C1 is 1 by default for each output.
    std::fill(m_c1, m_c1 + 8, 1.0);
    std::vector<double> numbers;
    CHULObjectHandle c0 = dict.DictGet(PdfNames::C0);
    // Stays -1 while neither C0 nor C1 is given. If both are given, their lengths must agree,
    // because each output is blended from one number of each.
    int32_t count = -1;
    if (c0.GetType() == PDFOBJ_ARRAY) {
        if (!ReadNumbers(c0, &numbers))
            return;
        count = static_cast<int32_t>(std::min<size_t>(numbers.size(), 8));
        std::copy(numbers.begin(), numbers.begin() + count, m_c0);
    }
    CHULObjectHandle c1 = dict.DictGet(PdfNames::C1);
    if (c1.GetType() == PDFOBJ_ARRAY) {
        if (!ReadNumbers(c1, &numbers))
            return;
        const auto length = static_cast<int32_t>(std::min<size_t>(numbers.size(), 8));
        if (count >= 0 && length != count)
            return;
        count = length;
        std::copy(numbers.begin(), numbers.begin() + count, m_c1);
    }
    // The length of C0 or C1 takes precedence over the number of outputs found from Range.
    if (count >= 0)
        m_n = count;
    CHULObjectHandle exponent = dict.DictGet(PdfNames::N);
    if (!exponent.IsNumber())
        return;
    m_exponent = exponent.GetNumber();
    m_ok = true;
}

bool CPdfExponentialFunction::Transform(const double* in, double* out) const
{
    const double x = Clip(in[0], 0, false);
    const double power = std::pow(x, m_exponent);
    for (int32_t i = 0; i < m_n; ++i) {
        // Runs from C0 at x = 0 to C1 at x = 1 for a positive exponent. With C0 = 0, C1 = 1 and N
        // = 2, an input of 0.5 gives 0.25.
        out[i] = m_c0[i] + power * (m_c1[i] - m_c0[i]);
        if (m_hasRange && i < 8)
            out[i] = Clip(out[i], i, true);
    }
    return true;
}

CPdfStitchingFunction::CPdfStitchingFunction(const CHULObjectHandle& value, int32_t depth)
{
    CHULObjectHandle dict = value.GetType() == PDFOBJ_STREAM ? value.GetStreamDict() : value;
    // The depth limit also ends the recursion when a stitching function contains itself.
    if (!ReadCommon(dict) || m_m != 1 || depth > kMaxFunctionDepth)
        return;
    CHULObjectHandle functions = dict.DictGet(PdfNames::Functions);
    if (functions.GetType() != PDFOBJ_ARRAY || functions.ArrayGetCount() < 1)
        return;
    const int32_t k = functions.ArrayGetCount();
    for (int32_t i = 0; i < k; ++i) {
        std::unique_ptr<CPdfFunction> sub(PdfCreateFunction(functions.ArrayGetAt(i), depth + 1));
        if (!sub)
            return;
        // Each part must give as many outputs as the first, because whichever is chosen fills the
        // same output array.
        if (i > 0 && (sub->GetInputCount() != 1 || sub->GetOutputCount() != m_functions[0]->GetOutputCount()))
            return;
        m_functions.push_back(std::move(sub));
    }
    std::vector<double> numbers;
    if (!ReadNumbers(dict.DictGet(PdfNames::Bounds), &numbers) || static_cast<int32_t>(numbers.size()) != k - 1)
        return;
    // The ends of the domain enclose the k - 1 bounds, so part i covers m_bounds[i] to m_bounds[i
    // + 1] without special cases at either end.
    m_bounds.push_back(m_domain[0]);
    m_bounds.insert(m_bounds.end(), numbers.begin(), numbers.end());
    m_bounds.push_back(m_domain[1]);
    if (!ReadNumbers(dict.DictGet(PdfNames::Encode), &m_encode) || static_cast<int32_t>(m_encode.size()) != 2 * k)
        return;
    if (!m_hasRange)
        m_n = m_functions[0]->GetOutputCount();
    m_ok = true;
}

CPdfStitchingFunction::CPdfStitchingFunction(const CPdfStitchingFunction& other)
    : CPdfFunction(other), m_bounds(other.m_bounds), m_encode(other.m_encode)
{
    // Each part is owned by a single function, so a copy needs parts of its own.
    for (const auto& sub : other.m_functions)
        m_functions.emplace_back(sub->Copy());
}

bool CPdfStitchingFunction::Transform(const double* in, double* out) const
{
    const double x = Clip(in[0], 0, false);
    const auto k = static_cast<int32_t>(m_functions.size());
    int32_t i = 0;
    // An input equal to a bound belongs to the part after it; the last part also takes the end of
    // the domain.
    while (i < k - 1 && !(x < m_bounds[i + 1]))
        ++i;
    const double width = m_bounds[i + 1] - m_bounds[i];
    // Maps the interval to the part's Encode pair. With Domain 0 to 1, Bounds 0.5 and Encode 0 1 1
    // 0, an input of 0.75 picks the second part and gives 1 + 0.5 * (0 - 1) = 0.5. An empty
    // interval gives the first number of the pair.
    double mapped = m_encode[2 * i];
    if (width != 0)
        mapped += (x - m_bounds[i]) / width * (m_encode[2 * i + 1] - m_encode[2 * i]);
    return m_functions[i]->Transform(&mapped, out);
}

// Returns a new function that the caller owns, or null when the value is not a usable function. Of
// the names, only Identity is accepted. The depth matters to stitching functions alone, which call
// back here for their parts.
CPdfFunction* PdfCreateFunction(const CHULObjectHandle& value, int32_t depth)
{
    if (value.GetType() == PDFOBJ_NAME)
        return value.IsNameEqual(PdfNames::Identity) ? new CPdfIdentityFunction() : nullptr;
    if (value.GetType() != PDFOBJ_STREAM && value.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    CHULObjectHandle type = value.DictGet(PdfNames::FunctionType);
    if (type.GetType() != PDFOBJ_INTEGER)
        return nullptr;
    std::unique_ptr<CPdfFunction> function;
    switch (type.GetInteger()) {
    case 0: function = std::make_unique<CPdfSampledFunction>(value); break;
    case 2: function = std::make_unique<CPdfExponentialFunction>(value); break;
    case 3: function = std::make_unique<CPdfStitchingFunction>(value, depth); break;
    case 4: function = std::make_unique<CPdfPostScriptFunction>(value); break;
    default: return nullptr;
    }
    // A constructor cannot report failure, so IsOK is asked here; a rejected object is destroyed
    // by its smart pointer.
    return function->IsOK() ? function.release() : nullptr;
}
