#pragma once
// A page's TimeLine and its Animation entries, and Script resources. The
// callers open and close the element (TimeLine, Animation, Script); these
// write what lies inside. Results: 0, 5 null writer, 1 writer failure or a
// missing value (an entry without targets, trigger or children, a property
// animation without To and By, an empty timeline, a script outside QUIR_Full
// 1.2 or of another language), 1221 an animation without AttributeName.
#include <cstdint>

class CQuirAnimation;
class CQuirAnimationBase;
class CQuirScript;
class CQuirTimeLine;
class IXmlWriter;

// The element name of a child animation kind (0..3); null for others.
const char16_t* AnimationKindElement(int32_t kind);
int32_t WriteAnimationAttributes(const CQuirAnimationBase& animation, IXmlWriter* writer);
int32_t WriteAnimationContent(const CQuirAnimation& animation, IXmlWriter* writer, int32_t subset, int32_t version);
int32_t WriteTimeLineContent(const CQuirTimeLine& timeline, IXmlWriter* writer, int32_t subset, int32_t version);
// The whole TimeLine element; nothing (0) without a timeline.
int32_t WriteTimeLineElement(const CQuirTimeLine* timeline, IXmlWriter* writer, int32_t subset, int32_t version);
int32_t WriteScriptContent(const CQuirScript& script, IXmlWriter* writer, int32_t subset, int32_t version);
