#pragma once
// The variant subset of late-bound automation calls: empty, the missing
// optional argument (the error variant DISP_E_PARAMNOTFOUND), booleans
// (-1 and 0 on the wire), 16- and 32-bit integers, float, double, UTF-16
// strings and objects (by the provider's handle).
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace platform::automation {

// DISP_E_PARAMNOTFOUND: an optional argument left out.
inline constexpr int32_t kParamNotFound = int32_t(0x80020004u);
// DISP_E_EXCEPTION: the host raised an error.
inline constexpr int32_t kDispException = int32_t(0x80020009u);
// DISP_E_MEMBERNOTFOUND: the object has no such member.
inline constexpr int32_t kMemberNotFound = int32_t(0x80020003u);
// DISP_E_TYPEMISMATCH: an argument or a result of another type.
inline constexpr int32_t kTypeMismatch = int32_t(0x80020005u);
// E_FAIL: the host cannot be reached or answered nonsense.
inline constexpr int32_t kHostFailed = int32_t(0x80004005u);

enum class VariantType { Empty, Missing, Bool, Int16, Int32, Float, Double, String, Object };

// An object of the provider, by its handle (0: none). A handle that a call
// returned carries its owner: the object is released with its last copy.
struct ObjectHandle {
    ObjectHandle() = default;
    explicit ObjectHandle(uint64_t handle, std::shared_ptr<void> held = nullptr) : id(handle), owner(std::move(held)) {}
    uint64_t id = 0;
    std::shared_ptr<void> owner;
    bool operator==(const ObjectHandle& other) const { return id == other.id; }
};

struct Missing {
    bool operator==(const Missing&) const = default;
};

class AutoVariant {
public:
    AutoVariant() = default;
    static AutoVariant MissingArgument() { return AutoVariant(Missing{}); }
    AutoVariant(bool v) : m_value(v) {}
    AutoVariant(int16_t v) : m_value(v) {}
    AutoVariant(int32_t v) : m_value(v) {}
    AutoVariant(float v) : m_value(v) {}
    AutoVariant(double v) : m_value(v) {}
    AutoVariant(std::u16string v) : m_value(std::move(v)) {}
    AutoVariant(const char16_t* v) : m_value(std::u16string(v ? v : u"")) {}
    AutoVariant(ObjectHandle v) : m_value(v) {}

    VariantType Type() const { return VariantType(m_value.index()); }
    bool IsEmpty() const { return Type() == VariantType::Empty; }
    bool IsMissing() const { return Type() == VariantType::Missing; }
    // Conversions the calls need; a variant of another kind raises an
    // automation error (kTypeMismatch) naming the member.
    bool AsBool(const char* member) const;
    int32_t AsInt32(const char* member) const;
    double AsDouble(const char* member) const;
    std::u16string AsString(const char* member) const;
    ObjectHandle AsObject(const char* member) const;
    // The wire name of the type: "empty", "missing", "bool", "i2", "i4",
    // "r4", "r8", "bstr", "obj".
    static const char* TypeName(VariantType type);

    bool operator==(const AutoVariant&) const = default;

    using Value = std::variant<std::monostate, Missing, bool, int16_t, int32_t, float, double, std::u16string,
                               ObjectHandle>;
    const Value& Raw() const { return m_value; }

private:
    explicit AutoVariant(Missing m) : m_value(m) {}
    Value m_value;
};

// One argument of a call: by value, or by reference (the host may write
// it; the new value is in the argument after the call).
struct AutoArg {
    AutoVariant value;
    bool byRef = false;
};

}  // namespace platform::automation
