#pragma once
// The binary interface of the Oracle client library the Oracle data source loads at run time: the version 7
// call interface's data areas and entry points, shared by the data source and our stand-in library. No Qt
// and no other header of ours: both sides include it.

#include <cstdint>

// The client library: the fixed install path, or the file VESSA_OCI_LIBRARY names (tests point it at the
// build's copy).
inline constexpr const char* kOciLibraryPath = "/usr/local/lib/vessa3/libvessa_oci.so";
inline constexpr const char* kOciLibraryVariable = "VESSA_OCI_LIBRARY";

// The stand-in's configuration file in the configuration folder ($VESSA_CONFIG_DIR, else /etc/vessa3/).
inline constexpr const char* kOciConfigurationFile = "OciServices.conf";

// Return codes (Oracle error numbers) the callers distinguish.
namespace OciCode {
inline constexpr int32_t WouldBlock = 3123;   // a non-blocking call has not finished yet
inline constexpr int32_t NoDataFound = 1403;  // the end of a query's rows
inline constexpr int32_t NotInSelectList = 1007;
inline constexpr int32_t LogonDenied = 1017;
inline constexpr int32_t Truncated = 1406;  // a fetched value did not fit its buffer
inline constexpr int32_t NotLoggedOn = 1012;
inline constexpr int32_t EndOfChannel = 3113;  // the connection to the server is gone
}  // namespace OciCode

// Internal (database) types answered by odescr, and external types the caller defines and binds with.
namespace OciType {
inline constexpr int16_t Varchar2 = 1;
inline constexpr int16_t Number = 2;
inline constexpr int16_t Float = 4;
inline constexpr int16_t String = 5;  // external: NUL-terminated
inline constexpr int16_t Long = 8;
inline constexpr int16_t RowId = 11;
inline constexpr int16_t Date =
    12;  // seven bytes: century+100, year+100, month, day, hour+1, minute+1, second+1
inline constexpr int16_t VarRaw = 15;
inline constexpr int16_t Raw = 23;
inline constexpr int16_t LongRaw = 24;
inline constexpr int16_t LongVarchar = 94;  // external: 4-byte native length, then the characters
inline constexpr int16_t LongVarRaw = 95;   // external: 4-byte native length, then the bytes
}  // namespace OciType

inline constexpr int16_t kOciQueryFunctionType = 4;

// The cursor data area of one cursor (64 bytes). The client keeps its cursor in the last slot.
struct OciCursorDataArea {
    int16_t v2ReturnCode;
    uint16_t functionType;  // 4: a query
    uint32_t rowsProcessed;
    uint16_t parseErrorOffset;
    uint8_t functionCode;
    uint8_t reserved1;
    uint16_t returnCode;  // the Oracle error number of the last call
    uint8_t warningFlags;
    uint8_t reserved2;
    uint8_t reserved3[32];
    void* client;
    uint8_t reserved4[8];
};
static_assert(sizeof(OciCursorDataArea) == 64);

// The logon data area of one logon (64 bytes). The client keeps its session in the last slot.
using OciLogonDataArea = OciCursorDataArea;

inline constexpr int kOciHostDataAreaSize = 256;

extern "C" {
using OciLogonFunction = int (*)(OciLogonDataArea*, uint8_t* hostArea, const char* user, int userLength,
                                 const char* password, int passwordLength, const char* connect,
                                 int connectLength, uint32_t mode);
using OciLogonCall = int (*)(OciLogonDataArea*);
using OciOpenFunction = int (*)(OciCursorDataArea*, OciLogonDataArea*, const char* database,
                                int databaseLength, int areaSize, const char* user, int userLength);
using OciCursorCall = int (*)(OciCursorDataArea*);
using OciParseFunction = int (*)(OciCursorDataArea*, const char* statement, int32_t length, int deferred,
                                 uint32_t languageFlag);
using OciDescribeFunction = int (*)(OciCursorDataArea*, int position, int32_t* databaseSize,
                                    int16_t* internalType, char* name, int32_t* nameLength,
                                    int32_t* displaySize, int16_t* precision, int16_t* scale,
                                    int16_t* nullsAllowed);
using OciDefineFunction = int (*)(OciCursorDataArea*, int position, uint8_t* buffer, int bufferLength,
                                  int externalType, int scale, int16_t* indicator, const char* format,
                                  int formatLength, int formatType, uint16_t* returnedLength,
                                  uint16_t* returnCode);
using OciBindFunction = int (*)(OciCursorDataArea*, const char* name, int nameLength, uint8_t* value,
                                int valueLength, int externalType, int scale, int16_t* indicator,
                                const char* format, int formatLength, int formatType);
using OciExecuteFetchFunction = int (*)(OciCursorDataArea*, uint32_t rows, int cancel, int exact);
using OciErrorMessageFunction = int (*)(OciLogonDataArea*, int16_t returnCode, char* buffer, int size);
using OciRemoteLogonFunction = int (*)(OciLogonDataArea*, uint8_t* hostArea, const char* user, int userLength,
                                       const char* password, int passwordLength, int audit);
}
