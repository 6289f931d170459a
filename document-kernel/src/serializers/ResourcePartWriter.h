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
// Whether the part holds text units, paths or tables: their stored forms
// change between versions (path texts and elements, the text attributes a
// target leaves out), so SaveAs conversions still carry such parts as stored.
bool HoldsUnitsConversionsCarry(const CQuirResourcePart& part);
// 0; 5 null stream; 8 no memory; 7 for a member without writer; else the
// first failing writer's code.
int32_t WriteResourcePart(IEosStream* stream, CQuirResourcePart& part, int32_t subset, int32_t version);
