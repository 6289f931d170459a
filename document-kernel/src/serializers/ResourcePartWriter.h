#pragma once
// A resource part ("Res") written from its groups: the groups in the fixed
// kind order (colour spaces, draw parameters, fonts, ..., tables), each with
// its members through their writers. Empty groups are left out.
#include <cstdint>

class CQuirResourcePart;
class IEosStream;

// Whether every member of the part has a writer in this build and the part
// read whole: a part that failed to load is carried as stored, never written
// from what it kept.
bool CanWriteResourcePart(const CQuirResourcePart& part);
// What the target's gates would leave out of the drawing of the part's
// members (tables outside M and Full from 1.1; the text and path gates of
// their writers), named for a message; null when the part draws the same.
// Conversions refuse such a part rather than drop what it draws.
const char16_t* ResourcePartDrawingLeftOut(CQuirResourcePart& part, int32_t subset, int32_t version);
// 0; 5 null stream; 8 no memory; 7 for a member without writer; else the
// first failing writer's code.
int32_t WriteResourcePart(IEosStream* stream, CQuirResourcePart& part, int32_t subset, int32_t version);
