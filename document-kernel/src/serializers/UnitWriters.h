#pragma once
// What every graphic-unit writer shares: the common attributes and children,
// the object-ID map of copies, and the setter interface of graphic-unit
// adapters (CastTo 118).
#include <cstdint>

#include "serializers/SerializationFrame.h"
#include "zem/QuirObject.h"

class CQuirFileContext;
class CQuirGraphic;
class CQuirUnitAdapter;
class IXmlWriter;

// The same writers over a unit itself: `ID`, `Name`, `Invisible`, `Alpha`;
// then `Actions`, `Annot` and `CustomObject`.
int32_t WriteGraphicAttributes(IXmlWriter* writer, const CQuirGraphic& unit, const CQuirFileContext* context);
int32_t WriteGraphicChildren(IXmlWriter* writer, const CQuirGraphic& unit, int32_t subset, int32_t version);
// Whether a page object placing `unit` may be written for the target.
bool IsUnitPlaceable(const CQuirGraphic* unit, int32_t subset, int32_t version);

int32_t WriteGraphicUnitAttributes(IXmlWriter* writer, CQuirUnitAdapter* unit);
int32_t WriteGraphicUnitChildren(CQuirUnitAdapter* unit, IXmlWriter* writer, int32_t subset, int32_t version);
bool IsPageObjectWritable(CQuirUnitAdapter* pageObject, int32_t subset, int32_t version);

// The copy ID map: new IDs continue from `start`; the first pair of an old ID stays.
void InitIdMap(int32_t start, QuirIdMap& map);
void ResetIdMap(QuirIdMap& map);
void DestroyIdMap(QuirIdMap& map);
int32_t AllocateMappedId(int32_t oldId, QuirIdMap& map);
// The new ID of an old one; the ID itself when it was not copied.
int32_t RemapObjectID(int32_t id, const QuirIdMap& map);

// Every successful change ends with the adapter's Changed.
class IQuirUnitSetter : public IQuirObject {
public:
    // Null or empty removes the name.
    virtual int32_t SetName(const char16_t* name) = 0;
    virtual int32_t SetInvisible(bool invisible) = 0;
    virtual int32_t SetAlpha(float alpha) = 0;
    virtual IQuirObject* GetOrCreateActions() = 0;
    virtual int32_t RemoveActions() = 0;
    virtual IQuirObject* GetOrCreateAnnot() = 0;
    virtual int32_t RemoveAnnot() = 0;
    virtual int32_t SetCustomObjectAppVersion(int32_t index, const char16_t* version) = 0;
    // The index of the record of that name and version; -1 on bad input.
    virtual int32_t AddCustomObject(const char16_t* application, const char16_t* version) = 0;
    virtual int32_t RemoveCustomObject(int32_t index) = 0;
    virtual int32_t SetCustomObjectProperty(int32_t index, const char16_t* type, const char16_t* data) = 0;
    virtual int32_t RemoveCustomObjectProperty(int32_t index, const char16_t* type) = 0;
};
