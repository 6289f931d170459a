#pragma once
// The running job processes as the job queue reads them: count 0 all, kinds 1..3 their own.
class IProcessCounts
{
public:
    virtual ~IProcessCounts() = default;
    virtual int CountRunningProcesses(int kind) const = 0;
};
