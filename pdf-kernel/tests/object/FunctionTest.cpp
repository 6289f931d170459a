// PDF functions: sampled, exponential, stitching and calculator functions,
// the calculator against Ghostscript.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "PdfTestSupport.h"
#include "hul/PdfFunction.h"

namespace {

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// Length comes from the data size, so samples with zero bytes survive. The newline before
// endstream is not counted.
std::string StreamBody(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A document holding the function as object 3 (and more objects after it).
class FunctionDoc {
public:
    explicit FunctionDoc(const std::string& body, const std::vector<std::pair<int, std::string>>& more = {})
    {
        std::vector<std::pair<int, std::string>> objects = {{1, kCatalog}, {2, kPages}, {3, body}};
        // Further objects follow number 3, which lets a stitching function refer to its pieces as
        // 4 0 R and 5 0 R.
        objects.insert(objects.end(), more.begin(), more.end());
        m_doc = std::make_unique<MemoryDoc>(BuildPdf(objects, "/Root 1 0 R"));
    }
    // Null comes back when the document did not open as well as when the function is refused. The
    // caller owns the result.
    std::unique_ptr<CPdfFunction> Make() const
    {
        if (!m_doc->opened)
            return nullptr;
        return std::unique_ptr<CPdfFunction>(PdfCreateFunction(m_doc->doc.GetXRef()->Fetch(3, 0)));
    }

private:
    std::unique_ptr<MemoryDoc> m_doc;
};

// Builds a calculator function with wide limits. Inputs are clipped to plus or minus 1000 and
// outputs to plus or minus 100000, so a program must stay within these for its exact result to
// show.
std::unique_ptr<CPdfFunction> Calculator(const std::string& program, int inputs = 1, int outputs = 1)
{
    std::string domain;
    std::string range;
    for (int i = 0; i < inputs; ++i)
        domain += "-1000 1000 ";
    for (int i = 0; i < outputs; ++i)
        range += "-100000 100000 ";
    // Being static, the document outlives this call, but the next call replaces it. Finish with
    // one function before asking for another.
    static std::unique_ptr<FunctionDoc> doc;
    doc = std::make_unique<FunctionDoc>(
        StreamBody("/FunctionType 4 /Domain [" + domain + "] /Range [" + range + "]", program));
    return doc->Make();
}

// The buffers hold eight values, which bounds the functions that can be passed. The output starts
// at zero, so a failed evaluation that writes nothing returns 0.
double Eval1(const CPdfFunction& f, double x, bool* ok = nullptr)
{
    double in[8] = {x};
    double out[8] = {};
    const bool result = f.Transform(in, out);
    if (ok)
        *ok = result;
    return out[0];
}

}  // namespace

TEST(SampledFunction, BilinearCornersAndBitWidths)
{
    // The first input varies fastest in the table: samples 0 and 1 belong to y = 0, and 2 and 3 to
    // y = 1. The centre averages all four to 1.5, and dividing by the largest 8-bit sample, 255,
    // maps it to the range.
    FunctionDoc doc(StreamBody("/FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8",
                               std::string("\x00\x01\x02\x03", 4)));
    auto f = doc.Make();
    ASSERT_NE(nullptr, f);
    double in[8] = {0.5, 0.5};
    double out[8] = {};
    ASSERT_TRUE(f->Transform(in, out));
    EXPECT_NEAR(1.5 / 255, out[0], 1e-12);
    // The corner (1, 0) must read sample 1 and the corner (0, 1) sample 2; swapped dimensions
    // would exchange them.
    in[0] = 1;
    in[1] = 0;
    f->Transform(in, out);
    EXPECT_NEAR(1.0 / 255, out[0], 1e-12);
    in[0] = 0;
    in[1] = 1;
    f->Transform(in, out);
    EXPECT_NEAR(2.0 / 255, out[0], 1e-12);

    // Each first sample is divided by the largest value of its width, so 0x8000 in 16 bits gives
    // 32768 / 65535, just over a half. The 12-bit case ends its first sample in the middle of a
    // byte.
    const struct {
        int bits;
        std::string data;
        double first;
    } widths[] = {{32, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 1.0},
                  {16, std::string("\x80\x00\x00\x00", 4), 32768.0 / 65535},
                  {4, "\xF0", 1.0},
                  {1, "\x80", 1.0},
                  {12, "\xFF\xF0\x00", 1.0}};
    for (const auto& w : widths) {
        FunctionDoc d(StreamBody("/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample " +
                                     std::to_string(w.bits),
                                 w.data));
        auto g = d.Make();
        ASSERT_NE(nullptr, g) << w.bits;
        EXPECT_NEAR(w.first, Eval1(*g, 0), 1e-9) << w.bits;
        EXPECT_NEAR(0.0, Eval1(*g, 1), 1e-9) << w.bits;
    }
}

TEST(SampledFunction, TableSizeIsCheckedAndShortStreamsReadZeros)
{
    // Besides zero, negative and fractional sizes, the list has tables far larger than the
    // one-byte stream. The size must be refused before it leads to a huge allocation; 65536 *
    // 65536 no longer fits in 32 bits.
    const struct {
        const char* size;
        bool ok;
    } cases[] = {{"[2]", true},
                 {"[0]", false},
                 {"[-3]", false},
                 {"[2147483647]", false},
                 {"[65536 65536]", false},
                 {"[16777217]", false},
                 {"[2.5]", false}};
    for (const auto& c : cases) {
        FunctionDoc doc(StreamBody(std::string("/FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 /Size ") +
                                       c.size,
                                   "\xFF"));
        EXPECT_EQ(c.ok, doc.Make() != nullptr) << c.size;
    }
    // One byte for a table of two: the second sample is 0.
    FunctionDoc doc(StreamBody("/FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 /Size [2]", "\xFF"));
    auto f = doc.Make();
    ASSERT_NE(nullptr, f);
    EXPECT_DOUBLE_EQ(1.0, Eval1(*f, 0));
    EXPECT_DOUBLE_EQ(0.0, Eval1(*f, 1));
    // Halfway between the stored sample, 1, and the missing one, 0.
    EXPECT_DOUBLE_EQ(0.5, Eval1(*f, 0.5));
}

TEST(ExponentialFunction, OutputsAndMalformedKeys)
{
    // Each output is C0 + x^N * (C1 - C0). At 0.5 with N = 2 the power is 0.25, so the first
    // output rises to 0.25 and the second falls from 1 to 0.75.
    FunctionDoc doc("<< /FunctionType 2 /Domain [0 1] /C0 [0 1] /C1 [1 0] /N 2 >>");
    auto f = doc.Make();
    ASSERT_NE(nullptr, f);
    double in[8] = {0.5};
    double out[8] = {};
    f->Transform(in, out);
    EXPECT_DOUBLE_EQ(0.25, out[0]);
    EXPECT_DOUBLE_EQ(0.75, out[1]);
    in[0] = 3;  // clipped to the domain
    f->Transform(in, out);
    EXPECT_DOUBLE_EQ(1.0, out[0]);

    // Without C0, C1 and Range the function is accepted but has no outputs; no default pair is
    // filled in.
    FunctionDoc bare("<< /FunctionType 2 /Domain [0 1] /N 1 >>");
    auto g = bare.Make();
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(0, g->GetOutputCount());
    // C0 and C1 must have the same length, N is required, and only one input is allowed. The next
    // three cases break one of these rules each.
    FunctionDoc mismatch("<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1] /N 1 >>");
    EXPECT_EQ(nullptr, mismatch.Make());
    FunctionDoc noN("<< /FunctionType 2 /Domain [0 1] >>");
    EXPECT_EQ(nullptr, noN.Make());
    FunctionDoc twoInputs("<< /FunctionType 2 /Domain [0 1 0 1] /N 1 >>");
    EXPECT_EQ(nullptr, twoInputs.Make());
}

TEST(StitchingFunction, BoundsBelongToTheHigherPieceAndCopiesAreDeep)
{
    FunctionDoc doc("<< /FunctionType 3 /Domain [0 1] /Functions [4 0 R 5 0 R] /Bounds [0.5] /Encode [0 1 0 1] >>",
                    {{4, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"},
                     {5, "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >>"}});
    auto f = doc.Make();
    ASSERT_NE(nullptr, f);
    // Each half is stretched to 0..1 by Encode: 0.25 becomes 0.5 in the first piece, and 0.75
    // becomes 0.5 in the second, giving 10 + 0.5 * 10 = 15. The bound 0.5 itself starts the second
    // piece at 10. Inputs -1 and 2 are clipped to the ends of the domain.
    const struct {
        double x;
        double y;
    } grid[] = {{0, 0}, {0.25, 0.5}, {0.5, 10}, {0.75, 15}, {1, 20}, {-1, 0}, {2, 20}};
    std::unique_ptr<CPdfFunction> copy(f->Copy());
    for (const auto& g : grid) {
        EXPECT_DOUBLE_EQ(g.y, Eval1(*f, g.x)) << g.x;
        EXPECT_DOUBLE_EQ(g.y, Eval1(*copy, g.x)) << g.x;
    }
    // Two pieces need exactly one bound between them, and this array has none.
    FunctionDoc wrongBounds("<< /FunctionType 3 /Domain [0 1] /Functions [4 0 R 4 0 R] /Bounds [] /Encode [0 1 0 1] >>",
                            {{4, "<< /FunctionType 2 /Domain [0 1] /N 1 >>"}});
    EXPECT_EQ(nullptr, wrongBounds.Make());
    // A stitching function that contains itself ends at the depth bound.
    FunctionDoc loop("<< /FunctionType 3 /Domain [0 1] /Functions [3 0 R] /Bounds [] /Encode [0 1] >>");
    EXPECT_EQ(nullptr, loop.Make());
}

// A few results depend on fine rules. Round sends halves upward, so -2.5 gives -2; mod takes the
// sign of the dividend, so -7 mod 3 is -1; atan uses both signs and answers in degrees, so 1 over
// -1 is 135. Rolling 1 2 3 by one gives 3 1 2, and two pops leave 3.
TEST(CalculatorFunction, ProgramsOfThePartsEdgeCases)
{
    const struct {
        const char* program;
        double result;
    } cases[] = {
        {"{ 2 3 exp }", 8},          {"{ 2.5 2 exp }", 6.25},  {"{ 1 -1 bitshift }", 0},
        {"{ 16 -2 bitshift }", 4},   {"{ 1 2 lt 3 4 lt and { 1 } { 0 } ifelse }", 1},
        {"{ 0 sin }", 0},            {"{ 0 cos }", 1},         {"{ 90 sin }", 1},
        {"{ 1 -1 atan }", 135},      {"{ -2.5 round }", -2},   {"{ 2.5 round }", 3},
        {"{ 7 3 idiv }", 2},         {"{ -7 3 mod }", -1},     {"{ 1 2 3 3 1 roll pop pop }", 3},
        {"{ 1 2 3 2 copy add add add add }", 11}, {"{ 5 6 7 2 index add add add }", 23},
    };
    for (const auto& c : cases) {
        auto f = Calculator(std::string(c.program), 1, 1);
        ASSERT_NE(nullptr, f) << c.program;
        // The input stays below the program's values.
        double in[8] = {0};
        double out[8] = {};
        ASSERT_TRUE(f->Transform(in, out)) << c.program;
        EXPECT_NEAR(c.result, out[0], 1e-9) << c.program;
    }
    // These fail when the function is created: an unknown operator, a block without an operator,
    // missing outer braces, two blocks before if, and a missing closing brace.
    for (const char* bad : {"{ 1 2 foo }", "{ 1 { 2 } }", "1 2 add", "{ 1 { 2 } { 3 } if }", "{ 1 2"})
        EXPECT_EQ(nullptr, Calculator(bad)) << bad;
}

TEST(CalculatorFunction, ErrorsFailTheEvaluationAndNestingIsBounded)
{
    // These programs parse and fail only when run. They divide by zero, overflow the 32-bit
    // integer range (2147483648 is one too large), or ask for more entries than the stack holds.
    for (const char* program : {"{ 1 0 idiv }", "{ 1 0 mod }", "{ -2147483648 -1 idiv }", "{ 5 index }",
                                "{ 9 copy }", "{ 9 1 roll }", "{ 10000000000.0 cvi }"}) {
        auto f = Calculator(program);
        ASSERT_NE(nullptr, f) << program;
        // Starts as true so that the check below proves Transform reported the failure.
        bool ok = true;
        EXPECT_EQ(0.0, Eval1(*f, 0, &ok)) << program;
        EXPECT_FALSE(ok) << program;
    }
    // Builds 200 conditionals, each inside the block of the one before. The braces balance, so
    // only the depth can be the reason for the refusal.
    std::string deep = "{ ";
    for (int i = 0; i < 200; ++i)
        deep += "true { ";
    deep += "1 ";
    for (int i = 0; i < 200; ++i)
        deep += "} if ";
    EXPECT_EQ(nullptr, Calculator(deep + "}"));
    // Pushes beyond 100 entries are dropped.
    std::string many = "{ ";
    for (int i = 0; i < 150; ++i)
        many += "1 ";
    auto f = Calculator(many + "}");
    ASSERT_NE(nullptr, f);
    EXPECT_DOUBLE_EQ(1, Eval1(*f, 0));
}

TEST(CalculatorFunction, AgreesWithGhostscript)
{
    // The shell prints the path of gs when it is installed, so empty output means there is nothing
    // to compare with.
    if (RunCommand("command -v gs").empty())
        GTEST_SKIP() << "ghostscript is needed";
    const char* programs[] = {
        "{ dup mul 3 mul 0.5 add }", "{ 360 mul sin 2 div 0.5 add }", "{ abs sqrt }", "{ 3 exch sub 2 exp ln }",
        "{ dup 0.25 gt { 10 mul } { neg 4 div } ifelse }", "{ 100 mul cvi 7 mod cvr }", "{ 1.7 mul floor }",
        "{ 2 mul ceiling 3 div truncate }", "{ 1 exch atan }", "{ dup 0 ge exch 1 le and { 1 } { 0 } ifelse }",
        "{ 10 mul cvi 3 bitshift 5 xor }", "{ 0.5 sub dup abs exch 0 lt { neg } if }", "{ 1 add log }",
    };
    for (const char* program : programs) {
        auto f = Calculator(program);
        ASSERT_NE(nullptr, f) << program;
        for (double x : {-0.75, 0.0, 0.3, 0.5, 0.9}) {
            char input[32];
            // Seventeen significant digits carry a double through text unchanged, so both sides
            // start from the same input.
            std::snprintf(input, sizeof(input), "%.17g", x);
            // The input is pushed before the program runs, as a PDF viewer would do. A boolean
            // result is turned into 1 or 0 so that it prints as a number, and error messages are
            // joined to the output for the check below.
            const std::string command = std::string("gs -q -dNODISPLAY -dNOSAFER -c '") + input + " " + program +
                                        " exec dup type /booleantype eq { { 1 } { 0 } ifelse } if == quit' 2>&1";
            const std::string theirs = RunCommand(command);
            const double expected = std::strtod(theirs.c_str(), nullptr);
            bool ok = false;
            const double ours = Eval1(*f, x, &ok);
            ASSERT_TRUE(ok) << program;
            // Leaving out the first letter matches both Error and error.
            if (std::isnan(ours) || theirs.find("rror") != std::string::npos)
                continue;  // outside the operator's domain
            // Ghostscript keeps reals in single precision, so the tolerance grows with the result:
            // 0.0001 up to 1, and 0.0005 for a result of 5.
            EXPECT_NEAR(expected, ours, 1e-4 * std::max(1.0, std::fabs(expected))) << program << " at " << x;
        }
    }
}
