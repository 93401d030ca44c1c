/*
 * Declares two reference-counted objects used through interface pointers: one asks the user about
 * a command's files and words its errors, the other lists provider names. Each starts with one
 * reference, which belongs to its creator, and lives until Release drops the last one.
 */
#pragma once

#include "platform/scc/SccInterfaces.h"

#include <atomic>

// The component's own dialogs: the files of a command with a box each, and where the command takes them a
// comment and "keep checked out".
class GitDialogs final : public scc::IDialogs {
  public:
    scc::HResult QueryInterface(const char* iid, void** out) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    scc::HResult Unused1() override { return scc::kNotImplemented; }
    // The selection holds one entry per name, nonzero for a ticked box; it is read on entry and
    // rewritten as 0 or 1 on OK. The command options are ignored.
    scc::HResult CheckInDialog(scc::Window window, int32_t count, const char** names, int32_t* selection,
                               int32_t commentSize, char* comment, int32_t* keepCheckedOut,
                               void** commandOptions) override;
    scc::HResult CheckOutDialog(scc::Window window, int32_t count, const char** names, int32_t* selection,
                                int32_t commentSize, char* comment, void** commandOptions) override;
    scc::HResult AddDialog(scc::Window window, int32_t count, const char** names, int32_t* selection,
                           int32_t commentSize, char* comment, int32_t* keepCheckedOut,
                           void** commandOptions) override;
    scc::HResult GetDialog(scc::Window window, int32_t count, const char** names, int32_t* selection,
                           void** commandOptions) override;
    scc::HResult UndoCheckOutDialog(scc::Window window, int32_t count, const char** names, int32_t* selection,
                                    void** commandOptions) override;
    // The size covers the terminator too, and a longer message is cut to fit.
    scc::HResult ErrorText(int32_t code, char* buffer, int32_t size) override;

  private:
    std::atomic<uint32_t> references_{1};
};

// The providers the component offers: git alone.
class GitProviderEnumerator final : public scc::IProviderEnumerator {
  public:
    scc::HResult QueryInterface(const char* iid, void** out) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    scc::HResult Next(int32_t count, char* name, int32_t* fetched) override;
    scc::HResult Unused2() override { return scc::kNotImplemented; }
    scc::HResult Reset() override;

  private:
    std::atomic<uint32_t> references_{1};
    // 0 while the name is still to be handed out, 1 afterwards; Reset sets it back.
    int32_t position_ = 0;
};
