#pragma once
// A printed book made final before anyone sees it: saved, and given its
// cover, in a folder of its own beside the output, then renamed over the
// output in one step. A caller that waits for the output therefore finds it
// whole, and nothing of the job writes to the output path afterwards.
#include <string>

namespace printcap {

class StagedBook {
public:
    // Makes the folder beside `output`; when it cannot be made the book is
    // written at the output itself (Path() is the output).
    explicit StagedBook(std::u16string output);
    // Removes the folder and whatever is left in it.
    ~StagedBook();
    StagedBook(const StagedBook&) = delete;
    StagedBook& operator=(const StagedBook&) = delete;

    // Where the book is saved and finished.
    const std::u16string& Path() const { return m_staged.empty() ? m_output : m_staged; }
    // Renames the finished book over the output, keeping the mode of a book
    // it replaces. False when it could not (the output is then as it was).
    bool Publish();

private:
    std::u16string m_output;
    std::u16string m_staged;
    std::string m_folder;
};

}  // namespace printcap
