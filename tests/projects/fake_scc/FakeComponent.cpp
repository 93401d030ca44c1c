// A source-control component for the client's tests: it answers as the test state says and records calls.

#include "FakeComponentState.h"

#include <cstring>

using namespace scc;

namespace {

// The one state of this library. FakeComponentStateInstance gives out its address, so a test sets
// answers in and reads records from the same object the component uses. Nothing here clears it
// between calls: an answer set by one test stays until it is overwritten or Reset is called.
FakeComponentState state;

// With plainResults set the code is dropped and the result is 0, so a commandCode of 5 then reads
// as plain success. Otherwise MakeResult wraps the code.
HResult Answer(int32_t code) {
    return state.plainResults ? 0 : MakeResult(code);
}

// Replaces the previous record, so a test sees the last command alone. The names are copied into
// strings and outlive the caller's array, which must hold count valid pointers; a count of 0
// leaves lastNames empty.
void Record(const char* call, int32_t count, const char** names) {
    state.lastCall = call;
    state.lastNames.assign(names, names + count);
}

// Answers each dialog at once from the state, through Show, without opening a window. The object
// is static, so AddRef and Release return fixed numbers and nothing is counted or deleted.
class FakeDialogs final : public IDialogs {
  public:
    HResult QueryInterface(const char*, void**) override { return kNoInterface; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 0; }
    HResult Unused1() override { return kNotImplemented; }
    HResult CheckInDialog(Window, int32_t count, const char**, int32_t* selection, int32_t, char*,
                          int32_t* keep, void**) override {
        // Check-in and add have a keep flag to write; the other dialogs pass nullptr for it, which
        // Show allows for.
        return Show(count, selection, keep);
    }
    HResult CheckOutDialog(Window, int32_t count, const char**, int32_t* selection, int32_t, char*,
                           void**) override {
        return Show(count, selection, nullptr);
    }
    HResult AddDialog(Window, int32_t count, const char**, int32_t* selection, int32_t, char*, int32_t* keep,
                      void**) override {
        return Show(count, selection, keep);
    }
    HResult GetDialog(Window, int32_t count, const char**, int32_t* selection, void**) override {
        return Show(count, selection, nullptr);
    }
    HResult UndoCheckOutDialog(Window, int32_t count, const char**, int32_t* selection, void**) override {
        return Show(count, selection, nullptr);
    }
    HResult ErrorText(int32_t, char* buffer, int32_t size) override {
        // strncpy writes no terminator when the text fills its limit, so the last byte is set by
        // hand. With size 4, "abcdef" becomes "abc". The size must be at least 1, or the index
        // size - 1 falls before the buffer.
        strncpy(buffer, state.errorText.c_str(), size_t(size - 1));
        buffer[size - 1] = '\0';
        return Answer(kOk);
    }

  private:
    static HResult Show(int32_t count, int32_t* selection, int32_t* keep) {
        // A nonzero answer is returned as it stands, not through Answer, so plainResults does not
        // change it. The selection and the keep flag are then left as the caller had them.
        if (state.dialogAnswer != 0) return state.dialogAnswer;
        // Stops at the shorter of the two lists. Three answers for a count of 2 write two entries;
        // one answer for a count of 3 leaves the last two entries as the caller set them.
        for (size_t i = 0; i < state.dialogSelection.size() && int32_t(i) < count; ++i)
            selection[i] = state.dialogSelection[i];
        if (keep) *keep = state.dialogKeep;
        return Answer(kOk);
    }
};

// Lists as many providers as the state says, one for each Next call whatever number is asked for.
class FakeEnumerator final : public IProviderEnumerator {
  public:
    HResult QueryInterface(const char*, void**) override { return kNoInterface; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 0; }
    HResult Next(int32_t, char* name, int32_t* fetched) override {
        *fetched = 0;
        // The end is told by a result of 1 with a fetched count of 0. With two providers the calls
        // give "Fake", "Other" and then the end; with none, the first call is the end.
        if (position_ >= state.providers) return 1;
        // Every provider after the first has the same name. The caller's buffer needs six bytes
        // for "Other" and its terminator.
        strcpy(name, position_ == 0 ? "Fake" : "Other");
        ++position_;
        *fetched = 1;
        return 0;
    }
    HResult Unused2() override { return kNotImplemented; }
    HResult Reset() override {
        position_ = 0;
        return 0;
    }

  private:
    // There is a single enumerator, so the position carries over from one QueryInterface to the
    // next; a caller that wants the list from its start must call Reset.
    int position_ = 0;
};

FakeDialogs dialogs;
FakeEnumerator enumerator;

// Commands on files go through Command, which records them and answers commandCode. Project calls
// are answered but not recorded, and QueryInfo just counts its calls.
class FakeComponent final : public IComponent {
  public:
    HResult QueryInterface(const char* iid, void** out) override {
        *out = nullptr;
        // The cast to the interface comes before the pointer turns into void*, because the
        // receiver can only cast it back to that interface, not to the class behind it.
        if (strcmp(iid, kDialogInterface) == 0 && !state.noDialogs) *out = static_cast<IDialogs*>(&dialogs);
        if (strcmp(iid, kProviderEnumerator) == 0 && !state.noEnumerator)
            *out = static_cast<IProviderEnumerator*>(&enumerator);
        return *out ? 0 : kNoInterface;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 0; }
    HResult Unused1() override { return kNotImplemented; }
    HResult Unused2() override { return kNotImplemented; }
    HResult Initialize(const char*, Window, const char*, int32_t* projectOpen, int32_t) override {
        *projectOpen = state.projectAlreadyOpen;
        return Answer(kOk);
    }
    HResult Uninitialize(int32_t) override { return Answer(kOk); }
    HResult OpenProject(Window, char*, char*, const char*, char*, const char*, TextOutCallback,
                        int32_t) override {
        // GetProjectPath answers with the same code, so a failure set for one of the two calls
        // also shows in the other.
        return Answer(state.openProjectCode);
    }
    HResult CloseProject(int32_t) override { return Answer(state.closeProjectCode); }
    HResult Get(Window, int32_t count, const char** names, int32_t options, void*) override {
        return Command("get", count, names, options);
    }
    HResult CheckOut(Window, int32_t count, const char** names, const char*, int32_t options,
                     void*) override {
        return Command("checkout", count, names, options);
    }
    HResult CheckIn(Window, int32_t count, const char** names, const char*, int32_t options, void*) override {
        return Command("checkin", count, names, options);
    }
    HResult UndoCheckOut(Window, int32_t count, const char** names, int32_t options, void*) override {
        return Command("undo", count, names, options);
    }
    HResult Add(Window, int32_t count, const char** names, const char*, const int32_t* fileOptions,
                void*) override {
        // Add takes one option for each file, so they are kept as a list that must have count
        // entries, and lastOptions is recorded as 0.
        state.lastFileOptions.assign(fileOptions, fileOptions + count);
        return Command("add", count, names, 0);
    }
    HResult Remove(Window, int32_t count, const char** names, const char*, int32_t options, void*) override {
        return Command("remove", count, names, options);
    }
    HResult Unused13() override { return kNotImplemented; }
    HResult Unused14() override { return kNotImplemented; }
    HResult Unused15() override { return kNotImplemented; }
    HResult Unused16() override { return kNotImplemented; }
    HResult RunProvider(Window, int32_t count, const char** names) override {
        return Command("run", count, names, 0);
    }
    HResult GetCommandOptions(Window, int32_t, void**) override { return Answer(kOk); }
    HResult PopulateList(int32_t, int32_t count, const char** names, PopulateCallback, void*, int32_t*,
                         int32_t) override {
        // The callback is not called and the output array is not written: a test sees the recorded
        // names and the result.
        return Command("populate", count, names, 0);
    }
    HResult QueryInfo(int32_t count, const char** names, int32_t* statuses) override {
        // Counted before the failure check, so failed queries count too.
        ++state.queryCalls;
        // Leaves the statuses unwritten and goes round Answer, so the query fails even with
        // plainResults set.
        if (state.failQuery) return MakeResult(kNonSpecificError);
        for (int32_t i = 0; i < count; ++i) {
            // Names are matched exactly, letter case included. With "a.vaf" listed as 4, a query
            // for "a.vaf" and "b.vaf" writes 4 and 0.
            auto found = state.statuses.find(names[i]);
            statuses[i] = found == state.statuses.end() ? 0 : found->second;
        }
        return Answer(kOk);
    }
    HResult Unused21() override { return kNotImplemented; }
    HResult GetProjectPath(Window, char*, char*, char*, char*, int32_t, int32_t*) override {
        return Answer(state.openProjectCode);
    }
    HResult Unused23() override { return kNotImplemented; }
    HResult Unused24() override { return kNotImplemented; }
    HResult ProviderInfo(int32_t* capabilities, int32_t, char* name, int32_t, int32_t,
                         int32_t* checkOutLength, int32_t* commentLength) override {
        *capabilities = kCanRemove | kCanRunProvider;
        // Needs eight bytes with the terminator. The text differs from the plain "Fake" that
        // CurrentProviderName gives, so a test can tell which of the two was shown.
        strcpy(name, "Fake...");
        *checkOutLength = 64;
        *commentLength = 1024;
        return Answer(kOk);
    }
    HResult Unused26() override { return kNotImplemented; }
    HResult CurrentProviderName(int32_t, char* name) override {
        strcpy(name, "Fake");
        return Answer(kOk);
    }

  private:
    // Records first and answers afterwards, so a command set to fail still leaves its name, files
    // and options behind.
    static HResult Command(const char* call, int32_t count, const char** names, int32_t options) {
        Record(call, count, names);
        state.lastOptions = options;
        return Answer(state.commandCode);
    }
};

FakeComponent component;

}  // namespace

// C linkage and default visibility keep the name findable by a symbol lookup in the loaded
// library. Each call succeeds and gives the same static object, already cast to IComponent for the
// caller to cast back from void*.
extern "C" __attribute__((visibility("default"))) HResult SccCreateInstance(const char*, int32_t, const char*,
                                                                            void** out) {
    *out = static_cast<IComponent*>(&component);
    return 0;
}

// The name must stay equal to kFakeComponentStateSymbol, by which tests can look it up. The
// library keeps ownership: the pointer must not be deleted, nor used once the library is unloaded.
extern "C" __attribute__((visibility("default"))) FakeComponentState* FakeComponentStateInstance() {
    return &state;
}
