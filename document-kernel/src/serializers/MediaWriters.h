#pragma once
// The XML bodies of Audio and Video resources, written inside the start tag
// the caller opened: the common unit attributes, the media's own attributes
// (`Type` from 1.2, the unit sizes from 1.1), the common unit children and
// `File`, then a video's `Poster` and `Border`. Results: 0, 1 for a writer
// failure or an audio icon other than Speaker or Song, 5 (audio) or 8
// (video) for a null writer, 1241 (audio) and 1104 (video) without a file;
// the codes of the unit child writers.
#include <cstdint>

class CQuirAudio;
class CQuirFileContext;
class CQuirVideo;
class IXmlWriter;

int32_t WriteAudioElement(IXmlWriter* writer, const CQuirAudio& audio, const CQuirFileContext* context,
                          int32_t subset, int32_t version);
int32_t WriteVideoElement(IXmlWriter* writer, const CQuirVideo& video, const CQuirFileContext* context,
                          int32_t subset, int32_t version);
