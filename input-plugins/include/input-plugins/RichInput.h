#pragma once
// RichInput.ipn's own export besides the shared interface: the host's
// progress estimator, taken by the instances initialised after it is set.
#include "input-plugins/InputPlugIn.h"

// The estimator as the plug-in uses it: after a print, BeginEstimate; when
// the page count n is above 0, ClearPages, SetPageCount(n),
// SetPageWeights(n, weights of n pages); then EndEstimate. The slots keep
// this order; the host owns the object.
class IProgressEstimator {
public:
    virtual void BeginEstimate() = 0;
    virtual void SetPageCount(int pages) = 0;
    virtual void SetPageWeights(int pages, const float* weights) = 0;
    virtual void EndEstimate() = 0;
    virtual void ClearPages() = 0;

protected:
    ~IProgressEstimator() = default;
};
