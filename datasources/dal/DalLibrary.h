#pragma once
// The thin layer between the DAL data source and the DAL client library: loading and unloading the
// library and one wrapper per operation. Every wrapper presets the status to "not loaded", so without the
// library each answers -7 and writes none of its outputs.
//
// Loads are counted: the program's own load and every living DAL data source keep the entry until the
// last of them frees it.

#include <cstdint>

#include "platform/dal/DalInterface.h"

// True when the library and its entry are there (now or from an earlier load, which it counts again).
bool LoadDalLibrary();
// Gives up one load; the last unloads the library and clears the entry.
void FreeDalLibrary();
// Calls the entry with the block; without one the block is left untouched.
void DalCall(DalParameterBlock& block);

int16_t DalOpenSession(int32_t& session, const char* host, const char* user, const char* password,
                       uint8_t* extra);
int16_t DalCloseSession(int32_t session);
int16_t DalCancel(int32_t session, int16_t argument);
int16_t DalSubmit(int32_t session, const char* text, int16_t length);
int16_t DalRun(int32_t session);
int16_t DalGetStatus(int32_t session);
// The buffer goes to the library only with a length pointer; outputs are written back only when the status
// is not negative.
int16_t DalGetItem(int32_t session, int16_t item, int16_t* dataType, int16_t* length, int16_t* scale,
                   int16_t* flags, void* buffer);
// The name of a column of the last result (from 1), NUL-terminated within the capacity; not 0 when the
// result has no such column or the library cannot name it.
int16_t DalGetItemName(int32_t session, int16_t item, char* name, int16_t capacity);
// The rows the last statement run inserted, updated or deleted (-1 when it was a query); not 0, with rows
// untouched, when the library cannot tell.
int16_t DalGetAffectedRows(int32_t session, int32_t& rows);
int16_t DalGetError(int32_t session, int32_t* valueA, int32_t* valueB, char* text1, char* text2, char* text3);
