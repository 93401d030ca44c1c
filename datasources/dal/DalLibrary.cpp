/*
 * Keeps one counted handle to a dynamically loaded client library and turns each operation into a
 * parameter block passed to its single entry point. Data sources load first, then open a session,
 * whose number goes into each later block; statement text is submitted, run and read back item by
 * item. A wrapper fills the fields its operation needs, makes the call and reads status and
 * results from the same block. The handle, entry and count are shared by the whole process.
 */
#include "datasources/dal/DalLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

// These three change together: the entry is set exactly while the count is at least 1.
void* dalLibrary = nullptr;
DalEntry dalEntry = nullptr;
int32_t dalLoads = 0;

// A block for one operation, with the status preset to "not loaded".
DalParameterBlock Block(int16_t operation, int32_t session) {
    DalParameterBlock block{};
    block.operation = operation;
    block.session = session;
    block.status = DalStatus::NotLoaded;
    return block;
}

// Takes the block by value, so only the status comes back. Wrappers that read other fields
// afterwards pass their own block to DalCall instead.
int16_t Call(DalParameterBlock block) {
    DalCall(block);
    return block.status;
}

}  // namespace

bool LoadDalLibrary() {
    if (dalEntry != nullptr) {
        ++dalLoads;
        return true;
    }
    const char* configured = std::getenv(kDalLibraryVariable);
    // An empty variable counts as unset. A configured path that fails to load is not followed by a
    // try of the default one.
    void* library = dlopen(configured && *configured ? configured : kDalLibraryPath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    auto entry = reinterpret_cast<DalEntry>(dlsym(library, kDalEntryName));
    if (entry == nullptr) {
        dlclose(library);
        return false;
    }
    dalLibrary = library;
    dalEntry = entry;
    dalLoads = 1;
    return true;
}

void FreeDalLibrary() {
    // The null test comes first, so a surplus call never lowers the count. After two loads, the
    // first call goes from 2 to 1 and returns; the second reaches 0 and unloads.
    if (dalLibrary == nullptr || --dalLoads > 0) return;
    dlclose(dalLibrary);
    dalLibrary = nullptr;
    dalEntry = nullptr;
    dalLoads = 0;
}

void DalCall(DalParameterBlock& block) {
    if (dalEntry != nullptr) dalEntry(&block);
}

int16_t DalOpenSession(int32_t& session, const char* host, const char* user, const char* password,
                       uint8_t* extra) {
    session = 0;
    DalParameterBlock block = Block(DalOperation::OpenSession, 0);
    block.text1 = const_cast<char*>(host);
    block.text2 = const_cast<char*>(user);
    block.text3 = const_cast<char*>(password);
    block.extra = extra;
    DalCall(block);
    // Copied whatever the status; without an entry it stays 0.
    session = block.session;
    return block.status;
}

int16_t DalCloseSession(int32_t session) {
    return Call(Block(DalOperation::CloseSession, session));
}

int16_t DalCancel(int32_t session, int16_t argument) {
    DalParameterBlock block = Block(DalOperation::Cancel, session);
    block.argument = argument;
    return Call(block);
}

int16_t DalSubmit(int32_t session, const char* text, int16_t length) {
    DalParameterBlock block = Block(DalOperation::Submit, session);
    block.buffer = const_cast<char*>(text);
    block.length = length;
    return Call(block);
}

int16_t DalRun(int32_t session) {
    return Call(Block(DalOperation::Run, session));
}

int16_t DalGetStatus(int32_t session) {
    return Call(Block(DalOperation::GetStatus, session));
}

int16_t DalGetItem(int32_t session, int16_t item, int16_t* dataType, int16_t* length, int16_t* scale,
                   int16_t* flags, void* buffer) {
    DalParameterBlock block = Block(DalOperation::GetItem, session);
    block.itemSelector = -1;
    block.itemNumber = item;
    // The type goes both ways: the caller's value goes in, and the library's replaces it on
    // success.
    block.dataType = dataType != nullptr ? *dataType : 64;
    block.length = length != nullptr ? *length : 0;
    block.buffer = length != nullptr ? buffer : nullptr;
    DalCall(block);
    if (block.status >= 0) {
        if (dataType != nullptr) *dataType = block.dataType;
        if (length != nullptr) *length = block.length;
        if (scale != nullptr) *scale = block.scale;
        if (flags != nullptr) *flags = block.argument;
    }
    return block.status;
}

int16_t DalGetItemName(int32_t session, int16_t item, char* name, int16_t capacity) {
    DalParameterBlock block = Block(DalOperation::GetItemName, session);
    block.itemNumber = item;
    block.buffer = name;
    block.length = capacity;
    return Call(block);
}

int16_t DalGetAffectedRows(int32_t session, int32_t& rows) {
    DalParameterBlock block = Block(DalOperation::GetAffectedRows, session);
    DalCall(block);
    // Stricter than the item and error calls, which also accept a positive status.
    if (block.status == 0) rows = block.valueA;
    return block.status;
}

int16_t DalGetError(int32_t session, int32_t* valueA, int32_t* valueB, char* text1, char* text2,
                    char* text3) {
    DalParameterBlock block = Block(DalOperation::GetError, session);
    block.valueA = valueA != nullptr ? *valueA : 0;
    block.valueB = valueB != nullptr ? *valueB : 0;
    // The library gets the caller's text buffers directly, so the status check below guards only
    // the two numbers.
    block.text1 = text1;
    block.text2 = text2;
    block.text3 = text3;
    DalCall(block);
    if (block.status >= 0) {
        if (valueA != nullptr) *valueA = block.valueA;
        if (valueB != nullptr) *valueB = block.valueB;
    }
    return block.status;
}
