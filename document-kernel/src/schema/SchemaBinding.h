#pragma once
// The binding objects a schema descriptor owns: where a value or child object
// is stored (accessor), how a value is parsed (converter), how the result
// reaches the parent (setter), and what runs at an element's start and end
// tags (hooks). Objects are untyped here; each binding knows its types.
#include <cstdint>

struct SaxValue;

// Results of the binding operations: 0 success, 1 malformed value, 5 a value
// form the converter does not take or missing storage, 8 out of memory.
class IQuirSchemaAccessor {
public:
    virtual ~IQuirSchemaAccessor() = default;
    // The storage for the value or child of `parentObject` (a member, or a
    // newly made child object); null when none can be had.
    virtual void* Get(void* parentObject) = 0;
    virtual void Commit(void* storage) {}
    // Undoes Get (frees a made child).
    virtual void Discard(void* storage) {}
};

class CWideString;

class IQuirSchemaConverter {
public:
    virtual ~IQuirSchemaConverter() = default;
    virtual int32_t Convert(void* storage, const SaxValue* value) = 0;
    // The stored value written back as text, and the name of its value form
    // ("int", "real", "bool", "text", "point", "box", "matrix", "list",
    // "color", "dash", "time", "repeat", "ids", "word", "code", "version"); false when
    // the converter has no text form or nothing is stored.
    virtual bool Format(const void* storage, CWideString& text, const char*& form) const { return false; }
};

struct QuirSetterRecord {
    int32_t reserved;
    void* storage;
};

class IQuirSchemaSetter {
public:
    virtual ~IQuirSchemaSetter() = default;
    virtual int32_t Set(void* parentObject, const QuirSetterRecord* record) = 0;
};

class IQuirSchemaHook {
public:
    virtual ~IQuirSchemaHook() = default;
    virtual int32_t Call(void* object, void* parentObject) = 0;
};
