#pragma once
// IQOBVideo (kind 16) and IQOBAudio (kind 15): media resources whose clip
// bytes (and the custom icon of an audio clip) are stored as data items of
// their own, with what a reader needs to place and present them. Written
// as "Video" and "Audio" elements of the group "Media", which subset A
// leaves out.
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the values. The media type is set from version 1.2 on
// and must not be set before it.
#include <cstdint>

#include "qob/objects/GraphicUnit.h"

// Poster kinds of IQOBVideo::SetPoster.
enum QOBPosterKind : int32_t {
    QOB_POSTER_NONE = 0,
    QOB_POSTER_LOCAL = 1,
    QOB_POSTER_IMAGE = 2,
};

// Icon types of IQOBAudio::SetIconType.
enum QOBAudioIcon : int32_t {
    QOB_ICON_SPEAKER = 1,
    QOB_ICON_SONG = 2,
};

class IQOBVideo : public IQOBGraphicUnit
{
public:
    // Null empties the text.
    virtual void SetType(const char16_t* type) = 0;
    virtual void SetTitle(const char16_t* title) = 0;
    // Pixels; 0 for unset, never negative.
    virtual void SetWidth(int32_t width) = 0;
    virtual void SetHeight(int32_t height) = 0;
    // 1 by default; other values from version 1.1 on, positive.
    virtual void SetUnitWidth(double unitWidth) = 0;
    virtual void SetUnitHeight(double unitHeight) = 0;
    // Degrees, a multiple of 90.
    virtual void SetRotate(int32_t degrees) = 0;
    // The clip (name: its file extension); required. Returns the copy kept,
    // null when memory runs out.
    virtual const QOBNamedBuffer* SetFile(const QOBNamedBuffer* file) = 0;
    // QOBPosterKind; with QOB_POSTER_IMAGE the image (not owned) is kept.
    virtual void SetPoster(int32_t kind, IQOBImage* image) = 0;
    // Border colour: alpha and CMYK (reals), CMYK (reals), ARGB (integers),
    // RGB (integers).
    virtual void SetBorderBC(double alpha, double c, double m, double y, double k) = 0;
    virtual void SetBorderBC(double c, double m, double y, double k) = 0;
    virtual void SetBorderBC(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetBorderBC(int32_t red, int32_t green, int32_t blue) = 0;
    // Border style: line width and the two corner radii (not negative), and
    // a dash pattern of count values. The style is written only with dash
    // values.
    virtual void SetBorderBS(double lineWidth, double radius1, double radius2, const double* dash,
                             int32_t count) = 0;
    // Group "Media", element "Video".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    // Fills an open "Video" element; 0 or the first code.
    virtual int32_t WriteVideoElement(IXmlWriter* writer, int32_t subset, int32_t version) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

class IQOBAudio : public IQOBGraphicUnit
{
public:
    // Null empties the text.
    virtual void SetType(const char16_t* type) = 0;
    // QOBAudioIcon; required.
    virtual void SetIconType(int32_t type) = 0;
    virtual void SetTitle(const char16_t* title) = 0;
    // An icon picture (name: its file extension). Returns the copy kept,
    // null when memory runs out.
    virtual const QOBNamedBuffer* SetCustomFace(const QOBNamedBuffer* picture) = 0;
    // 1 by default; other values from version 1.1 on, positive.
    virtual void SetUnitWidth(double unitWidth) = 0;
    virtual void SetUnitHeight(double unitHeight) = 0;
    // The clip (name: its file extension); required. Returns the copy kept,
    // null when memory runs out.
    virtual const QOBNamedBuffer* SetAudioFile(const QOBNamedBuffer* file) = 0;
    // Group "Media", element "Audio".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
