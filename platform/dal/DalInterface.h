#pragma once
// The binary interface of the DAL client library: one entry point taking a parameter block that names an
// operation, carries its inputs and receives its results and a status. The block is a native structure;
// the data source and our stand-in library both include this header. No Qt and no other header of ours.

#include <cstdint>

// The client library: the fixed install path, or the file VESSA_DAL_LIBRARY names (tests point it at the
// build's copy).
inline constexpr const char* kDalLibraryPath = "/usr/local/lib/vessa3/libvessa_dal.so";
inline constexpr const char* kDalLibraryVariable = "VESSA_DAL_LIBRARY";
inline constexpr const char* kDalEntryName = "CL1_Lib";

// The stand-in's configuration file in the configuration folder ($VESSA_CONFIG_DIR, else /etc/vessa3/).
inline constexpr const char* kDalConfigurationFile = "DalServices.conf";

namespace DalOperation {
inline constexpr int16_t Cancel = 1;
inline constexpr int16_t Submit = 5;
inline constexpr int16_t CloseSession = 10;
inline constexpr int16_t OpenSession = 11;
inline constexpr int16_t Run = 12;
inline constexpr int16_t GetItem = 14;
inline constexpr int16_t GetError = 21;
inline constexpr int16_t GetStatus = 22;
inline constexpr int16_t GetItemName = 23;
inline constexpr int16_t GetAffectedRows = 24;
}  // namespace DalOperation

namespace DalStatus {
inline constexpr int16_t Success = 0;
inline constexpr int16_t Ready = 1;  // from GetStatus; from GetItem: the item has no value
inline constexpr int16_t NoMoreData = -2;
inline constexpr int16_t Failed = -3;
inline constexpr int16_t Working = -6;
inline constexpr int16_t NotLoaded = -7;  // the preset status, left when no library answers
}  // namespace DalStatus

// Item flags of GetItem.
inline constexpr int16_t kDalLastItemOfRow = 0x1;
inline constexpr int16_t kDalMoreData = 0x8;

struct DalParameterBlock {
    void* buffer;          // Submit: the script text; GetItem, GetItemName: the destination
    int16_t status;        // preset to NotLoaded by the caller
    int16_t itemSelector;  // GetItem: -1
    int16_t dataType;      // GetItem: in 64, out the item's DAL type
    int16_t length;        // Submit: text length (-1 to the NUL); GetItem, GetItemName: in capacity,
                           // out bytes delivered
    int16_t scale;         // GetItem out: digits after the point of a packed decimal
    int16_t argument;      // Cancel: the argument; GetItem out: the item flags
    int16_t operation;
    int16_t itemNumber;  // GetItem: the caller's item number; GetItemName: the column, from 1
    int32_t session;     // in; OpenSession: out
    int32_t reserved1;
    int32_t valueA;  // GetError: the error number; GetAffectedRows: the rows the last run changed, -1 none
    int32_t valueB;  // GetError: the second value
    char* text1;     // OpenSession: host; GetError: a 256-byte buffer
    char* text2;     // OpenSession: user; GetError: 256-byte buffer for the detail
    char* text3;     // OpenSession: password; GetError: 256-byte buffer for the message
    uint8_t* extra;  // OpenSession: a one-byte output
    int32_t reserved2;
};

inline constexpr int kDalErrorTextSize = 256;

extern "C" {
using DalEntry = void (*)(DalParameterBlock*);
}
