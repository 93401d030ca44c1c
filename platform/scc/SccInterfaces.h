/*
 * Sets out a contract made of abstract classes, plain integers and C strings, so that two
 * separately built binaries can work together without sharing code. The creation function hands
 * out the first object; component, dialogs and provider enumerator all start with the same three
 * methods for asking interfaces and counting references. File names and comments go in as
 * pointers, while answers come back through pointers and buffers that the caller supplies. A call
 * finds its method by position in the virtual table, so the order of the declarations is as much a
 * part of the contract as the parameter types.
 */
#pragma once

// The source-control component's binary interface, shared by the component library and its client. The
// client loads the library with dlopen and asks its entry point for the main interface; every method
// returns a result of facility 14 whose low 16 bits carry the source-control result code. The methods
// keep fixed places in the tables: places the client never calls are still declared so that the later
// methods stay where the client looks for them.

#include <cstdint>

namespace scc {

using HResult = int32_t;
using Window = void*;  // the owner QWidget*, or null

// These four have the values of COM's E_ABORT, E_NOTIMPL, E_NOINTERFACE and REGDB_E_CLASSNOTREG.
// The top bit is set, so they are negative as int32_t, and none belongs to facility 14: masked
// with kFacilityMask the first three give 0 and the last 0x00040000.
constexpr HResult kAbort = HResult(0x80004004u);
constexpr HResult kNotImplemented = HResult(0x80004001u);
constexpr HResult kNoInterface = HResult(0x80004002u);
constexpr HResult kClassNotRegistered = HResult(0x80040154u);
// Covers bits 16 to 28. A result carries a source-control code when (result & kFacilityMask)
// equals kFacility, which is 14 shifted left by 16.
constexpr uint32_t kFacilityMask = 0x1FFF0000u;
constexpr uint32_t kFacility = 0x000E0000u;

// A result of facility 14 carrying the code; negative codes have the failure bit set.
constexpr HResult MakeResult(int32_t code) {
    // MakeResult(-2) gives 0x80000000 | 0x000E0000 | 0xFFFE = 0x800EFFFE; reading the code back
    // needs the low 16 bits sign-extended, or -2 turns into 65534. MakeResult(0) is 0x000E0000,
    // not 0, so success is a matter of the sign and not of comparing with zero.
    return HResult((code < 0 ? 0x80000000u : 0u) | kFacility | (uint32_t(code) & 0xFFFFu));
}

// Result codes.
constexpr int32_t kOk = 0;
// The positive codes leave the failure bit clear: kCancelled becomes 0x000E0002. A caller that
// tests the sign alone takes a cancelled command for a completed one.
constexpr int32_t kAdvancedOptions = 1;
constexpr int32_t kCancelled = 2;
constexpr int32_t kUnknownProject = -2;
constexpr int32_t kCouldNotCreateProject = -3;
constexpr int32_t kFileAlreadyExists = -10;
constexpr int32_t kNonSpecificError = -15;
constexpr int32_t kInvalidUser = -21;
constexpr int32_t kProjectAlreadyOpen = -22;
constexpr int32_t kInvalidFilePath = -24;
constexpr int32_t kProjectNotOpen = -25;
constexpr int32_t kNotAuthorized = -26;
constexpr int32_t kConnectionFailure = -29;

// Status bits.
constexpr int32_t kControlled = 0x1;
// Each status is a bit of its own and one value can hold several, such as 0x3 for kControlled with
// kCheckedOut, so test with & and not with ==.
constexpr int32_t kCheckedOut = 0x2;
constexpr int32_t kOutOther = 0x4;
constexpr int32_t kOutExclusive = 0x8;
constexpr int32_t kDeleted = 0x40;
constexpr int32_t kOutByUser = 0x1000;
// Capability bits.
constexpr int32_t kCanRemove = 0x1;
constexpr int32_t kCanRunProvider = 0x20;
constexpr int32_t kCanPopulateList = 0x2000000;
// Options.
constexpr int32_t kKeepCheckedOut = 0x1000;
// The same number means different things in different parameters: 0x1 is kTextFile, kCreateIfNew,
// kCanRemove and kControlled, and 0x1000 is both kKeepCheckedOut and kOutByUser. The compiler
// can't catch a mix-up, as all are int32_t.
constexpr int32_t kTextFile = 0x1;
constexpr int32_t kCreateIfNew = 0x1;
// Command numbers.
enum Command : int32_t {
    // The numbers cross the library boundary as int32_t in GetCommandOptions and PopulateList, so
    // they are written out and must not be renumbered, including the gap between 4 and 10.
    kGet = 0,
    kCheckOutCommand = 1,
    kCheckInCommand = 2,
    kUndoCommand = 3,
    kAddCommand = 4,
    kOptionsCommand = 10
};

// OpenProject and GetProjectPath take char buffers without a size, so their capacity has to be
// agreed on beforehand; the call itself can't tell the other side how much room there is.
constexpr int32_t kUserLength = 31;
constexpr int32_t kPathLength = 260;
constexpr int32_t kProviderNameLength = 100;
constexpr int32_t kCommentLength = 1024;
constexpr int32_t kEnumeratedNameLength = 320;

// Client and library each hold their own copy of these texts, so ids have to be compared by
// content and not by address. The class id and the interface id of the component differ in a
// single digit, the 5 and the 4 that end the first group.
constexpr const char* kComponentClass = "{D7E3ED65-E42F-11D1-A812-00104B664F8A}";
constexpr const char* kComponentInterface = "{D7E3ED64-E42F-11D1-A812-00104B664F8A}";
constexpr const char* kDialogInterface = "{A39E1420-E45A-11D1-A812-00104B664F8A}";
constexpr const char* kProviderEnumerator = "{73C8CF20-E9AA-11D1-A819-00104B664F8A}";
constexpr int32_t kInProcessServer = 1;

using TextOutCallback = int32_t (*)(const char* text, int32_t kind);
// Called by the provider to adjust a command's file list: returns nonzero to go on.
using PopulateCallback = int32_t (*)(void* data, int32_t addOrKeep, int32_t status, const char* file);

// Takes the first three places of every interface below, in the order of COM's IUnknown.
class IUnknownLike {
  public:
    // The object comes back as void*, so the caller must cast it to the very interface whose id it
    // passed; nothing checks the match.
    virtual HResult QueryInterface(const char* iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

  protected:
    // Protected and not virtual: deleting through an interface pointer does not compile, which
    // leaves Release as the way to let go of an object. A virtual destructor here would also add
    // entries to the table and push the methods of the derived interfaces out of place.
    ~IUnknownLike() = default;
};

// The number in an unused method's name is its place after the three base methods: Unused13
// follows Remove, the twelfth. Inserting, removing or reordering a declaration shifts all later
// ones, and calls would then land in the wrong method without any error from the compiler or the
// loader.
class IComponent : public IUnknownLike {
  public:
    virtual HResult Unused1() = 0;
    virtual HResult Unused2() = 0;
    virtual HResult Initialize(const char* provider, Window window, const char* caller, int32_t* projectOpen,
                               int32_t flag) = 0;
    virtual HResult Uninitialize(int32_t flag) = 0;
    // User, project name and auxiliary path are not const, so the provider may write to them: pass
    // writable buffers, not literals. The local path is const here but writable in GetProjectPath.
    virtual HResult OpenProject(Window window, char* user, char* projectName, const char* localPath,
                                char* auxPath, const char* comment, TextOutCallback output,
                                int32_t flags) = 0;
    virtual HResult CloseProject(int32_t flag) = 0;
    virtual HResult Get(Window window, int32_t count, const char** names, int32_t options,
                        void* commandOptions) = 0;
    virtual HResult CheckOut(Window window, int32_t count, const char** names, const char* comment,
                             int32_t options, void* commandOptions) = 0;
    virtual HResult CheckIn(Window window, int32_t count, const char** names, const char* comment,
                            int32_t options, void* commandOptions) = 0;
    virtual HResult UndoCheckOut(Window window, int32_t count, const char** names, int32_t options,
                                 void* commandOptions) = 0;
    // Takes its file options by pointer where the other file commands take one int32_t by value; a
    // literal 0 still compiles here, as a null pointer.
    virtual HResult Add(Window window, int32_t count, const char** names, const char* comment,
                        const int32_t* fileOptions, void* commandOptions) = 0;
    virtual HResult Remove(Window window, int32_t count, const char** names, const char* comment,
                           int32_t options, void* commandOptions) = 0;
    virtual HResult Unused13() = 0;
    virtual HResult Unused14() = 0;
    virtual HResult Unused15() = 0;
    virtual HResult Unused16() = 0;
    virtual HResult RunProvider(Window window, int32_t count, const char** names) = 0;
    // The pointer handed out is opaque to the client, which can pass it on as the commandOptions
    // argument of a file command.
    virtual HResult GetCommandOptions(Window window, int32_t command, void** commandOptions) = 0;
    virtual HResult PopulateList(int32_t command, int32_t count, const char** names,
                                 PopulateCallback callback, void* data, int32_t* statuses,
                                 int32_t options) = 0;
    virtual HResult QueryInfo(int32_t count, const char** names, int32_t* statuses) = 0;
    virtual HResult Unused21() = 0;
    virtual HResult GetProjectPath(Window window, char* user, char* projectName, char* localPath,
                                   char* auxPath, int32_t allowChangePath, int32_t* isNew) = 0;
    virtual HResult Unused23() = 0;
    virtual HResult Unused24() = 0;
    virtual HResult ProviderInfo(int32_t* capabilities, int32_t nameSize, char* name, int32_t reserved1,
                                 int32_t reserved2, int32_t* checkOutCommentLength,
                                 int32_t* commentLength) = 0;
    virtual HResult Unused26() = 0;
    virtual HResult CurrentProviderName(int32_t size, char* name) = 0;

  protected:
    ~IComponent() = default;
};

// Follows the same numbering as the component: ErrorText is the seventh method after the base
// three, and Unused1 keeps it there.
class IDialogs : public IUnknownLike {
  public:
    virtual HResult Unused1() = 0;
    virtual HResult CheckInDialog(Window window, int32_t count, const char** names, int32_t* selection,
                                  int32_t commentSize, char* comment, int32_t* keepCheckedOut,
                                  void** commandOptions) = 0;
    virtual HResult CheckOutDialog(Window window, int32_t count, const char** names, int32_t* selection,
                                   int32_t commentSize, char* comment, void** commandOptions) = 0;
    virtual HResult AddDialog(Window window, int32_t count, const char** names, int32_t* selection,
                              int32_t commentSize, char* comment, int32_t* keepCheckedOut,
                              void** commandOptions) = 0;
    virtual HResult GetDialog(Window window, int32_t count, const char** names, int32_t* selection,
                              void** commandOptions) = 0;
    virtual HResult UndoCheckOutDialog(Window window, int32_t count, const char** names, int32_t* selection,
                                       void** commandOptions) = 0;
    virtual HResult ErrorText(int32_t code, char* buffer, int32_t size) = 0;

  protected:
    ~IDialogs() = default;
};

// The end of the list is reported by a value without the failure bit, so a loop has to look for it
// explicitly and can't wait for a failure.
class IProviderEnumerator : public IUnknownLike {
  public:
    // Returns 1 when nothing more was fetched.
    virtual HResult Next(int32_t count, char* name, int32_t* fetched) = 0;
    virtual HResult Unused2() = 0;
    virtual HResult Reset() = 0;

  protected:
    ~IProviderEnumerator() = default;
};

// The library's entry point, looked up by this name.
using CreateInstanceFunction = HResult (*)(const char* classId, int32_t context, const char* interfaceId,
                                           void** out);
// The lookup is by plain text, so the library has to export the function with C linkage; a mangled
// C++ name would not be found. The address found is cast to CreateInstanceFunction with no check
// of the signature.
constexpr const char* kCreateInstanceSymbol = "SccCreateInstance";

}  // namespace scc
