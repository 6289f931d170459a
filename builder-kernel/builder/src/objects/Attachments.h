#pragma once
// The action lists and annotations that graphic parts carry belong to their
// own families; the graphic part reaches them only through these calls.
// Each family defines its half: the action list family the first three,
// the annotation family the other four.
#include <cstdint>

#include "qob/QOBTypes.h"

class IQOBActionList;
class IQOBAnnotation;
class IXmlWriter;
struct AnnotRecord;

// A new, empty action list; null when none can be made.
IQOBActionList* CreateActionList(QOBDocumentKey key);
void DestroyActionList(IQOBActionList* actions);
// Fills an open "Actions" element.
int32_t WriteActionList(IXmlWriter* writer, IQOBActionList* actions, int32_t subset, int32_t version);

// A new annotation of the unit with ID ownerId; null when none can be made.
IQOBAnnotation* CreateAnnotation(int32_t ownerId, QOBDocumentKey key);
void DestroyAnnotation(IQOBAnnotation* annotation);
// Copies the record's values into the annotation.
void FillAnnotation(IQOBAnnotation* annotation, const AnnotRecord* record);
// Fills an open "Annot" element.
int32_t WriteAnnotElement(IXmlWriter* writer, IQOBAnnotation* annotation, int32_t subset, int32_t version);
