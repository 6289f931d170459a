// The calculator function (FunctionType 4): parsing the program into
// instructions and running it over a stack of 100 entries.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "hul/PdfFunction.h"
#include "hul/PdfStream.h"

namespace {

// Program text read at most.
constexpr int64_t kMaxProgramText = 1 << 20;
constexpr int32_t kStackSize = 100;
// Degrees in one radian, 180 / pi. Calculator functions measure angles in degrees: atan multiplies
// by this, sin and cos divide by it.
constexpr double kDegrees = 57.29577951308232;

// The values up to PS_XOR are indexes into kOperatorNames, so both lists must keep the same order;
// "add" is at index 1 and PS_ADD is 1. PS_IF, PS_IFELSE and PS_RETURN come after them because they
// are never looked up by name there: ParseBlock emits them itself.
enum PSOperator : int32_t {
    PS_ABS, PS_ADD, PS_AND, PS_ATAN, PS_BITSHIFT, PS_CEILING, PS_COPY, PS_COS, PS_CVI, PS_CVR, PS_DIV, PS_DUP,
    PS_EQ, PS_EXCH, PS_EXP, PS_FALSE, PS_FLOOR, PS_GE, PS_GT, PS_IDIV, PS_INDEX, PS_LE, PS_LN, PS_LOG, PS_LT,
    PS_MOD, PS_MUL, PS_NE, PS_NEG, PS_NOT, PS_OR, PS_POP, PS_ROLL, PS_ROUND, PS_SIN, PS_SQRT, PS_SUB, PS_TRUE,
    PS_TRUNCATE, PS_XOR, PS_IF, PS_IFELSE, PS_RETURN,
};

// Must stay in ascending byte order, since ParseBlock searches it with lower_bound; a name out of
// place could make valid programs fail to parse.
constexpr const char* kOperatorNames[] = {
    "abs", "add", "and", "atan", "bitshift", "ceiling", "copy", "cos", "cvi", "cvr", "div", "dup", "eq", "exch",
    "exp", "false", "floor", "ge", "gt", "idiv", "index", "le", "ln", "log", "lt", "mod", "mul", "ne", "neg", "not",
    "or", "pop", "roll", "round", "sin", "sqrt", "sub", "true", "truncate", "xor",
};

// PSI_JUMP entries are not executed. They hold target indexes that RunBlock reads while handling
// the PS_IF or PS_IFELSE in front of them.
enum PSInstructionKind : int32_t { PSI_INTEGER = 1, PSI_REAL = 2, PSI_OPERATOR = 3, PSI_JUMP = 4 };

// The program text and the position of the next token.
class PSTokens {
public:
    explicit PSTokens(std::string text) : m_text(std::move(text)) {}
    // The next token; empty at the end.
    std::string Next()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        if (m_at >= m_text.size())
            return {};
        const char c = m_text[m_at];
        // The first character is taken whatever it is, so each call moves forward even on a
        // character that fits no token; the parser then rejects it as an unknown operator.
        const size_t start = m_at++;
        // Braces stand alone even without spaces around them, so "{dup}" gives "{", "dup" and "}".
        if (c == '{' || c == '}')
            return std::string(1, c);
        // This only gathers characters that can occur in a number and does not check their order;
        // ParseBlock does the conversion. Letters end the run, so "3dup" is read as "3" and "dup".
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-') {
            while (m_at < m_text.size() &&
                   (std::isdigit(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '.' ||
                    m_text[m_at] == '-'))
                ++m_at;
        } else {
            while (m_at < m_text.size() && std::isalnum(static_cast<unsigned char>(m_text[m_at])))
                ++m_at;
        }
        return m_text.substr(start, m_at - start);
    }

private:
    std::string m_text;
    size_t m_at = 0;
};

void Append(std::vector<PdfPSInstruction>* program, int32_t type, int32_t integer, double real = 0)
{
    program->push_back(PdfPSInstruction{type, integer, real});
}

// Parses a block after its "{"; false on a malformed or too deeply nested program.
bool ParseBlock(PSTokens* tokens, std::vector<PdfPSInstruction>* program, int32_t depth)
{
    // The outermost block has depth 0. The limit bounds the recursion of the parser, and RunBlock
    // applies the same one.
    if (depth > CPdfPostScriptFunction::kMaxNesting)
        return false;
    for (;;) {
        std::string token = tokens->Next();
        // The text ended before this block's "}", so a truncated program is refused.
        if (token.empty())
            return false;
        const char c = token[0];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-') {
            // A decimal point alone decides the type: "2.0" is a real and "2" an integer, which
            // matters to operators such as idiv that take integers only.
            if (token.find('.') != std::string::npos) {
                Append(program, PSI_REAL, 0, std::strtod(token.c_str(), nullptr));
            } else {
                const long long value = std::strtoll(token.c_str(), nullptr, 10);
                // Values outside 32 bits are held at the nearest limit, so 3000000000 becomes
                // 2147483647.
                Append(program, PSI_INTEGER, static_cast<int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX)));
            }
            continue;
        }
        if (token == "}") {
            // Each block ends in its own return, which is how RunBlock knows where a nested block
            // stops, since all blocks share one flat program.
            Append(program, PSI_OPERATOR, PS_RETURN);
            return true;
        }
        if (token == "{") {
            // Three slots are reserved before the nested block: the operator, the start of the
            // else block, and the index after both blocks. For "{dup {1} {2} ifelse}" dup is at 0,
            // the slots at 1 to 3, the first block at 4 and 5, the second at 6 and 7; slot 2 then
            // holds 6 and slot 3 holds 8. They are filled by index because the vector may move as
            // it grows.
            const auto at = static_cast<int32_t>(program->size());
            program->resize(program->size() + 3, PdfPSInstruction{PSI_JUMP, 0, 0});
            if (!ParseBlock(tokens, program, depth + 1))
                return false;
            int32_t elseStart = -1;
            token = tokens->Next();
            if (token == "{") {
                elseStart = static_cast<int32_t>(program->size());
                if (!ParseBlock(tokens, program, depth + 1))
                    return false;
                token = tokens->Next();
            }
            const auto after = static_cast<int32_t>(program->size());
            // The word after the blocks must match their number: one block needs "if", two need
            // "ifelse". These words are accepted only here, so either one without a block before
            // it fails the name lookup below.
            if (token == "if" && elseStart < 0) {
                (*program)[at] = PdfPSInstruction{PSI_OPERATOR, PS_IF, 0};
            } else if (token == "ifelse" && elseStart >= 0) {
                (*program)[at] = PdfPSInstruction{PSI_OPERATOR, PS_IFELSE, 0};
                (*program)[at + 1] = PdfPSInstruction{PSI_JUMP, elseStart, 0};
            } else {
                return false;
            }
            (*program)[at + 2] = PdfPSInstruction{PSI_JUMP, after, 0};
            continue;
        }
        const auto* end = std::end(kOperatorNames);
        // Finds the first name not less than the token. That may be merely the next name in order,
        // or the end, so equality is tested afterwards.
        const auto* found = std::lower_bound(std::begin(kOperatorNames), end, token,
                                             [](const char* name, const std::string& t) { return t > name; });
        if (found == end || token != *found)
            return false;
        Append(program, PSI_OPERATOR, static_cast<int32_t>(found - std::begin(kOperatorNames)));
    }
}

// The operand stack of one evaluation.
class PdfPSStack {
public:
    // The type says which field counts: booleans are kept as 0 or 1 in integer, and only reals use
    // real.
    struct Entry {
        int32_t type;  // 0 boolean, 1 integer, 2 real
        int32_t integer;
        double real;
    };
    void PushBool(bool b) { Push({0, b ? 1 : 0, 0}); }
    void PushInt(int32_t i) { Push({1, i, 0}); }
    void PushReal(double r) { Push({2, 0, r}); }
    void Push(const Entry& e)
    {
        if (m_size < kStackSize)
            m_entries[m_size++] = e;  // a push on a full stack is dropped
    }
    int32_t Size() const { return m_size; }
    bool TopIs(int32_t type, int32_t below = 0) const
    {
        // Also serves as the depth test: a position below the bottom of the stack has no type, so
        // the answer is false.
        return below < m_size && m_entries[m_size - 1 - below].type == type;
    }
    bool TopIsNumber(int32_t below = 0) const { return TopIs(1, below) || TopIs(2, below); }
    bool Pop(Entry* e)
    {
        if (m_size == 0)
            return false;
        *e = m_entries[--m_size];
        return true;
    }
    bool PopNumber(double* x)
    {
        // On a missing or wrongly typed top entry the typed pops return false and leave the stack
        // as it was, which lets RunOperator try one type after another.
        if (!TopIsNumber())
            return false;
        const Entry& e = m_entries[--m_size];
        *x = e.type == 1 ? e.integer : e.real;
        return true;
    }
    bool PopInt(int32_t* i)
    {
        if (!TopIs(1))
            return false;
        *i = m_entries[--m_size].integer;
        return true;
    }
    bool PopBool(bool* b)
    {
        if (!TopIs(0))
            return false;
        *b = m_entries[--m_size].integer != 0;
        return true;
    }
    // Has no range check; the caller must make sure that below is less than Size().
    const Entry& At(int32_t below) const { return m_entries[m_size - 1 - below]; }
    void Roll(int32_t n, int32_t j)
    {
        // Needs 0 < n <= Size(). A negative j is turned into the equal positive turn: with n = 3,
        // j = -1 becomes 2. Positive j moves entries towards the top, so a b c with j = 1 becomes
        // c a b, and with j = -1 becomes b c a.
        j %= n;
        if (j < 0)
            j += n;
        std::rotate(m_entries + m_size - n, m_entries + m_size - j, m_entries + m_size);
    }

private:
    Entry m_entries[kStackSize] = {};
    int32_t m_size = 0;
};

int32_t Wrap(int64_t value)
{
    // Keeps the low 32 bits, so 2147483647 + 1 becomes -2147483648 rather than an error.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Runs one operator; false on an error that fails the evaluation.
bool RunOperator(PdfPSStack* s, int32_t op)
{
    double a = 0;
    double b = 0;
    int32_t i = 0;
    int32_t j = 0;
    bool p = false;
    bool q = false;
    // Operands of the wrong type, or too few of them, leave the stack unchanged and still count as
    // success; false is kept for values out of range and unknown operators. Where two operands are
    // popped, the right-hand one comes off first.
    const bool twoInts = s->TopIs(1) && s->TopIs(1, 1);
    switch (op) {
    case PS_ABS:
        // Negating in 64 bits avoids signed overflow for INT_MIN, which Wrap turns back into
        // INT_MIN.
        if (s->TopIs(1) && s->PopInt(&i))
            s->PushInt(Wrap(i < 0 ? -int64_t{i} : i));
        else if (s->PopNumber(&a))
            s->PushReal(std::fabs(a));
        return true;
    case PS_ADD:
    case PS_SUB:
    case PS_MUL:
        if (twoInts) {
            s->PopInt(&j);
            s->PopInt(&i);
            // 64 bits hold any sum, difference or product of two 32-bit integers, so only Wrap
            // shortens the result.
            const int64_t r = op == PS_ADD ? int64_t{i} + j : op == PS_SUB ? int64_t{i} - j : int64_t{i} * j;
            s->PushInt(Wrap(r));
        } else if (s->TopIsNumber() && s->TopIsNumber(1)) {
            // If at least one operand is real, both are taken as doubles and the result is real,
            // even when it is a whole number.
            s->PopNumber(&b);
            s->PopNumber(&a);
            s->PushReal(op == PS_ADD ? a + b : op == PS_SUB ? a - b : a * b);
        }
        return true;
    case PS_AND:
    case PS_OR:
    case PS_XOR:
        if (twoInts) {
            s->PopInt(&j);
            s->PopInt(&i);
            s->PushInt(op == PS_AND ? (i & j) : op == PS_OR ? (i | j) : (i ^ j));
        } else if (s->TopIs(0) && s->TopIs(0, 1)) {
            s->PopBool(&q);
            s->PopBool(&p);
            s->PushBool(op == PS_AND ? (p && q) : op == PS_OR ? (p || q) : (p != q));
        }
        return true;
    case PS_ATAN:
        if (s->TopIsNumber() && s->TopIsNumber(1)) {
            s->PopNumber(&b);
            s->PopNumber(&a);
            // atan2 gives -180 to 180 degrees, and negative angles move up by a full turn: -1 0
            // atan gives -90, then 270.
            double angle = std::atan2(a, b) * kDegrees;
            if (angle < 0)
                angle += 360;
            // A tiny negative angle plus 360 can round to exactly 360, which is returned as 0 to
            // keep the result below 360.
            s->PushReal(angle >= 360 ? 0 : angle);
        }
        return true;
    case PS_BITSHIFT:
        if (twoInts) {
            s->PopInt(&j);
            s->PopInt(&i);
            // Shifting the unsigned value fills with zeros on the right shift too: -1 shifted by
            // -28 gives 15. Counts of 32 or more either way are answered with 0 first, because C++
            // leaves such shifts undefined.
            const auto u = static_cast<uint32_t>(i);
            if (j >= 32 || j <= -32)
                s->PushInt(0);
            else
                s->PushInt(static_cast<int32_t>(j >= 0 ? u << j : u >> -j));
        }
        return true;
    case PS_CEILING:
    case PS_FLOOR:
    case PS_ROUND:
    case PS_TRUNCATE:
        // Integers are already whole and stay integers. Halves round upwards: 2.5 becomes 3 and
        // -2.5 becomes -2.
        if (s->TopIs(2) && s->PopNumber(&a))
            s->PushReal(op == PS_CEILING ? std::ceil(a) : op == PS_FLOOR ? std::floor(a)
                        : op == PS_ROUND  ? std::floor(a + 0.5) : std::trunc(a));
        return true;
    case PS_COPY:
        if (!s->PopInt(&i))
            return true;
        if (i < 0 || i > s->Size())
            return false;
        // The depth i - 1 stays fixed because each push moves the wanted entry one place further
        // down: for a b with i = 2 it reads a, then b, giving a b a b.
        for (int32_t k = 0; k < i; ++k)
            s->Push(s->At(i - 1));
        return true;
    case PS_COS:
    case PS_SIN:
        if (s->PopNumber(&a))
            s->PushReal(op == PS_COS ? std::cos(a / kDegrees) : std::sin(a / kDegrees));
        return true;
    case PS_CVI:
        if (s->TopIs(2) && s->PopNumber(&a)) {
            const double t = std::trunc(a);
            // Written as a negated range test so that NaN fails as well; casting such a value to
            // int32_t would be undefined.
            if (!(t >= INT_MIN && t <= INT_MAX))
                return false;
            s->PushInt(static_cast<int32_t>(t));
        }
        return true;
    case PS_CVR:
        if (s->PopNumber(&a))
            s->PushReal(a);
        return true;
    case PS_DIV:
        if (s->TopIsNumber() && s->TopIsNumber(1)) {
            s->PopNumber(&b);
            s->PopNumber(&a);
            // The quotient is real even for two integers: 1 2 div gives 0.5.
            s->PushReal(a / b);
        }
        return true;
    case PS_DUP:
        if (s->Size() > 0)
            s->Push(s->At(0));
        return true;
    case PS_EQ:
    case PS_NE:
    case PS_GE:
    case PS_GT:
    case PS_LE:
    case PS_LT: {
        bool result = false;
        // Numbers are compared as doubles, which hold every 32-bit integer exactly, so the integer
        // 1 equals the real 1.0. Booleans can be tested only for equality, and other pairs stay on
        // the stack without a result.
        if (s->TopIsNumber() && s->TopIsNumber(1)) {
            s->PopNumber(&b);
            s->PopNumber(&a);
            result = op == PS_EQ ? a == b : op == PS_NE ? a != b : op == PS_GE ? a >= b
                   : op == PS_GT ? a > b : op == PS_LE ? a <= b : a < b;
        } else if ((op == PS_EQ || op == PS_NE) && s->TopIs(0) && s->TopIs(0, 1)) {
            s->PopBool(&q);
            s->PopBool(&p);
            result = (p == q) == (op == PS_EQ);
        } else {
            return true;
        }
        s->PushBool(result);
        return true;
    }
    case PS_EXCH:
        if (s->Size() >= 2)
            s->Roll(2, 1);
        return true;
    case PS_EXP:
        if (s->TopIsNumber() && s->TopIsNumber(1)) {
            s->PopNumber(&b);
            s->PopNumber(&a);
            s->PushReal(std::pow(a, b));
        }
        return true;
    case PS_FALSE:
    case PS_TRUE:
        s->PushBool(op == PS_TRUE);
        return true;
    case PS_IDIV:
    case PS_MOD:
        if (!twoInts)
            return true;
        s->PopInt(&j);
        s->PopInt(&i);
        // Division by zero and the one quotient that overflows fail the function.
        if (j == 0 || (i == INT_MIN && j == -1))
            return false;
        // C++ division truncates towards zero and the remainder takes the sign of the dividend: -7
        // 2 gives -3 for idiv and -1 for mod.
        s->PushInt(op == PS_IDIV ? i / j : i % j);
        return true;
    case PS_INDEX:
        if (!s->PopInt(&i))
            return true;
        // The index itself is already popped, so Size() counts only the entries it can select;
        // index 0 duplicates the top.
        if (i < 0 || i >= s->Size())
            return false;
        s->Push(s->At(i));
        return true;
    case PS_LN:
    case PS_LOG:
    case PS_SQRT:
        if (s->PopNumber(&a))
            s->PushReal(op == PS_LN ? std::log(a) : op == PS_LOG ? std::log10(a) : std::sqrt(a));
        return true;
    case PS_NEG:
        if (s->TopIs(1) && s->PopInt(&i))
            s->PushInt(Wrap(-int64_t{i}));
        else if (s->PopNumber(&a))
            s->PushReal(-a);
        return true;
    case PS_NOT:
        // Bitwise for integers, so 52 becomes -53, but logical for booleans.
        if (s->TopIs(1) && s->PopInt(&i))
            s->PushInt(~i);
        else if (s->PopBool(&p))
            s->PushBool(!p);
        return true;
    case PS_POP: {
        PdfPSStack::Entry e{};
        s->Pop(&e);
        return true;
    }
    case PS_ROLL:
        if (!twoInts)
            return true;
        s->PopInt(&j);
        s->PopInt(&i);
        if (i < 0 || i > s->Size())
            return false;
        // Rolling zero entries does nothing, and Roll would divide by zero on n = 0.
        if (i > 0)
            s->Roll(i, j);
        return true;
    default:
        return false;
    }
}

// Runs the block from start up to its return; false on an error.
bool RunBlock(const std::vector<PdfPSInstruction>& program, PdfPSStack* stack, int32_t start, int32_t depth)
{
    // Recursion follows the nesting of blocks. The targets written by ParseBlock all lie ahead of
    // their operator, so a program cannot loop.
    if (depth > CPdfPostScriptFunction::kMaxNesting)
        return false;
    const auto size = static_cast<int32_t>(program.size());
    for (int32_t at = start; at >= 0 && at < size;) {
        const PdfPSInstruction& instruction = program[at];
        switch (instruction.type) {
        case PSI_INTEGER:
            stack->PushInt(instruction.integer);
            ++at;
            break;
        case PSI_REAL:
            stack->PushReal(instruction.real);
            ++at;
            break;
        case PSI_OPERATOR:
            if (instruction.integer == PS_RETURN)
                return true;
            if (instruction.integer == PS_IF || instruction.integer == PS_IFELSE) {
                bool condition = false;
                // Here a missing or non-boolean condition fails the evaluation, unlike wrong
                // operands in RunOperator. The bound covers the two target slots read below.
                if (at + 2 >= size || !stack->PopBool(&condition))
                    return false;
                if (condition) {
                    // The first block starts right behind the three reserved slots and runs until
                    // its own return.
                    if (!RunBlock(program, stack, at + 3, depth + 1))
                        return false;
                } else if (instruction.integer == PS_IFELSE) {
                    if (!RunBlock(program, stack, program[at + 1].integer, depth + 1))
                        return false;
                }
                // Goes on behind both blocks, whichever of them ran; a false "if" comes straight
                // here.
                at = program[at + 2].integer;
                break;
            }
            if (!RunOperator(stack, instruction.integer))
                return false;
            ++at;
            break;
        default:
            return false;
        }
    }
    return true;
}

}  // namespace

CPdfPostScriptFunction::CPdfPostScriptFunction(const CHULObjectHandle& value)
{
    // m_ok is assigned only by the final parse, so each early return leaves it as it was.
    if (value.GetType() != PDFOBJ_STREAM || !ReadCommon(value.GetStreamDict()) || m_m < 1)
        return;
    CPdfStreamRef data(value.GetStream(), false);
    if (!data)
        return;
    data->Rewind();
    std::string text;
    char block[4096];
    int64_t got = 0;
    // The size is tested before each block, so the text may pass the limit by up to 4095 bytes. A
    // failed read ends the loop too, and the text gathered so far is still parsed.
    while (static_cast<int64_t>(text.size()) < kMaxProgramText && data->Read(block, sizeof(block), &got) && got > 0)
        text.append(block, static_cast<size_t>(got));
    PSTokens tokens(std::move(text));
    // The outer "{" is consumed here because ParseBlock starts after it. Text behind the matching
    // "}" is not looked at.
    if (tokens.Next() != "{")
        return;
    m_ok = ParseBlock(&tokens, &m_program, 0);
}

bool CPdfPostScriptFunction::Transform(const double* in, double* out) const
{
    PdfPSStack stack;
    // Inputs go in as reals with the last one on top, so a program must apply cvi before integer
    // operators such as idiv or bitshift have any effect on them.
    for (int32_t i = 0; i < m_m; ++i)
        stack.PushReal(in[i]);
    const bool ok = RunBlock(m_program, &stack, 0, 0);
    // Results come off the top, so the last output is filled first: 0.2 0.4 0.6 for three outputs
    // puts 0.6 in out[2]. Surplus entries below are ignored.
    for (int32_t i = m_n - 1; i >= 0; --i) {
        double x = 0;
        // A missing or boolean result counts as 0 and is then clipped. PopNumber leaves a boolean
        // in place, so the outputs still to be filled become 0 before clipping as well. After a
        // failed run all outputs are plain 0, unclipped.
        if (!ok || !stack.PopNumber(&x))
            x = 0;
        out[i] = ok ? Clip(x, i, true) : 0;
    }
    return ok;
}
