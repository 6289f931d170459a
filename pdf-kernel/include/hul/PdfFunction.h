#pragma once
// PDF functions: m inputs to n outputs (at most 8 each). PdfCreateFunction
// makes one from a PDF value: the name Identity, or a dictionary or stream of
// FunctionType 0 (sampled), 2 (exponential), 3 (stitching) or 4 (calculator).
#include <cstdint>
#include <memory>
#include <vector>

#include "hul/PdfValue.h"

class CPdfFunction {
public:
    static constexpr int32_t kMaxInOut = 8;

    virtual ~CPdfFunction() = default;
    virtual CPdfFunction* Copy() const = 0;
    // Evaluates m inputs into n outputs; false when the evaluation failed (a
    // calculator error), the outputs then being 0.
    virtual bool Transform(const double* in, double* out) const = 0;
    virtual bool IsOK() const { return m_ok; }

    int32_t GetInputCount() const { return m_m; }
    int32_t GetOutputCount() const { return m_n; }
    // The m domain pairs (the n range pairs) into 8 pairs; the rest are 0.
    void GetDomain(double out[16]) const;
    void GetRange(double out[16]) const;
    bool HasRange() const { return m_hasRange; }

protected:
    // Domain and Range of a dictionary; false when malformed.
    bool ReadCommon(const CHULObjectHandle& dict);
    double Clip(double x, int32_t i, bool range) const;

    int32_t m_m = 0;
    int32_t m_n = 0;
    double m_domain[16] = {};
    double m_range[16] = {};
    bool m_hasRange = false;
    bool m_ok = false;
};

class CPdfIdentityFunction : public CPdfFunction {
public:
    CPdfIdentityFunction();
    CPdfFunction* Copy() const override { return new CPdfIdentityFunction(*this); }
    bool Transform(const double* in, double* out) const override;
};

class CPdfSampledFunction : public CPdfFunction {
public:
    // Sample tables larger than this many values are refused.
    static constexpr int64_t kMaxSamples = int64_t{1} << 24;
    explicit CPdfSampledFunction(const CHULObjectHandle& value);
    CPdfFunction* Copy() const override { return new CPdfSampledFunction(*this); }
    bool Transform(const double* in, double* out) const override;

private:
    int32_t m_size[8] = {};
    double m_encode[16] = {};
    double m_decode[16] = {};
    std::vector<double> m_samples;
};

class CPdfExponentialFunction : public CPdfFunction {
public:
    explicit CPdfExponentialFunction(const CHULObjectHandle& value);
    CPdfFunction* Copy() const override { return new CPdfExponentialFunction(*this); }
    bool Transform(const double* in, double* out) const override;

private:
    double m_c0[8] = {};
    double m_c1[8] = {};
    double m_exponent = 1;
};

class CPdfStitchingFunction : public CPdfFunction {
public:
    explicit CPdfStitchingFunction(const CHULObjectHandle& value, int32_t depth);
    CPdfStitchingFunction(const CPdfStitchingFunction& other);
    CPdfFunction* Copy() const override { return new CPdfStitchingFunction(*this); }
    bool Transform(const double* in, double* out) const override;

private:
    std::vector<std::unique_ptr<CPdfFunction>> m_functions;
    std::vector<double> m_bounds;
    std::vector<double> m_encode;
};

// One instruction of a calculator program.
struct PdfPSInstruction {
    int32_t type;  // 1 integer, 2 real, 3 operator, 4 jump
    int32_t integer;
    double real;
};

class CPdfPostScriptFunction : public CPdfFunction {
public:
    // Nested blocks deeper than this refuse the program.
    static constexpr int32_t kMaxNesting = 64;
    explicit CPdfPostScriptFunction(const CHULObjectHandle& value);
    CPdfFunction* Copy() const override { return new CPdfPostScriptFunction(*this); }
    bool Transform(const double* in, double* out) const override;

private:
    std::vector<PdfPSInstruction> m_program;
};

// A new function (the caller owns it), or null. depth bounds stitching
// functions inside stitching functions.
CPdfFunction* PdfCreateFunction(const CHULObjectHandle& value, int32_t depth = 0);
