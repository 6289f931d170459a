#pragma once
// The two item loaders of a reflow story. CQuirPageItemLoader collects
// paragraphs from the pages as far as they are asked for (a document without
// a story part). CQuirBackgroundItemLoader parses a story part on a loader
// thread (or runs another parse of blocks there) and hands each paragraph
// over as soon as it is read, pausing whenever it is ahead of what was asked
// for; its hand-over is the block loader's one mutex and condition variable,
// which live as long as it.
#include <cstdint>
#include <functional>
#include <memory>

#include "base/WideString.h"
#include "reflow/ItemLoader.h"

class CReflowPageProducer;
class CQuirStoryBlockLoader;
struct CQuirStyleTable;

class CQuirPageItemLoader final : public IQuirItemLoader {
public:
    // Piece styles for the fonts met go into `styles` (not owned).
    explicit CQuirPageItemLoader(CQuirStyleTable* styles);
    ~CQuirPageItemLoader() override;
    CQuirPageItemLoader(const CQuirPageItemLoader&) = delete;
    CQuirPageItemLoader& operator=(const CQuirPageItemLoader&) = delete;

    int32_t Start(CQuirDocument* document) override;
    bool IsDone() const override;
    // 1 without a scope.
    int32_t EnsureLoaded(int32_t index, CQuirPageAccessScope* scope) override;
    int32_t LoadAll(CQuirPageAccessScope* scope) override;
    bool IsEmpty() const override { return false; }
    int32_t GetCount() const override;
    IQuirStoryUnit* GetItem(int32_t index) const override;
    // Drops every item and the styles made, and starts at page 1 again: 0,
    // 1 when not started.
    int32_t Reset();

private:
    CQuirStyleTable* m_styles;
    std::unique_ptr<CReflowPageProducer> m_collector;
};

class CQuirBackgroundItemLoader final : public IQuirItemLoader {
public:
    // The loader thread's work: hands every block of the document to the
    // loader in order; false when it fails.
    using Parse = std::function<bool(CQuirDocument*, CQuirStoryBlockLoader&)>;

    // The story part at `path` (root "Story"); paragraph styles from
    // `styles` (not owned, read on the loader thread while it parses).
    CQuirBackgroundItemLoader(const CWideString& path, CQuirStyleTable* styles);
    explicit CQuirBackgroundItemLoader(Parse parse);
    // Stops the loader thread (a paused parse ends) and waits for it.
    ~CQuirBackgroundItemLoader() override;
    CQuirBackgroundItemLoader(const CQuirBackgroundItemLoader&) = delete;
    CQuirBackgroundItemLoader& operator=(const CQuirBackgroundItemLoader&) = delete;

    // Starts the parse and waits for the first paragraph: 0, 5 for no
    // document or a second start, 1 when the thread cannot start or the
    // parse failed.
    int32_t Start(CQuirDocument* document) override;
    bool IsDone() const override;
    int32_t EnsureLoaded(int32_t index, CQuirPageAccessScope* scope) override;
    int32_t LoadAll(CQuirPageAccessScope* scope) override;
    bool IsEmpty() const override { return GetCount() == 0; }
    int32_t GetCount() const override;
    IQuirStoryUnit* GetItem(int32_t index) const override;
    bool Failed() const;

private:
    Parse m_parse;
    std::unique_ptr<CQuirStoryBlockLoader> m_loader;
};
