/* A user's library for DLL actions. The query's first value is the number of rows, the second the number of
   columns, the third a label; each cell tells the call block's row and column and the label. A label
   "crash" makes the query fault, "slow" makes it take 50 ms. A label may also name a place where a call
   goes wrong: "fail-row@R" (fetching row R answers -5), "crash-row@R", "fail-column@R.C" (column C of
   row R answers -1), "crash-column@R.C", or a column that is empty in every row: "null-column@C". Built in
   variants that lack an entry point or hang while unloading. */

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int rows;
static int produced;
static char label[64];
static int faultRow = -1;
static int faultColumn = -1;
static int nullColumn = -1;
static int crashes;

static void Crash(void) {
    *(volatile int*)0 = 1;
}

#define EXPORT __attribute__((visibility("default")))

EXPORT int ExtSrcConnect(int* block) {
    (void)block;
    return 0;
}

EXPORT int ExtSrcDisconnect(int* block) {
    (void)block;
    return 0;
}

EXPORT int ExtSrcExecuteQuery(int* block, ...) {
    (void)block;
    va_list values;
    va_start(values, block);
    const char* rowText = va_arg(values, const char*);
    const char* columnText = va_arg(values, const char*);
    const char* labelText = va_arg(values, const char*);
    va_end(values);
    if (rowText == NULL || columnText == NULL) return -1;
    snprintf(label, sizeof label, "%s", labelText != NULL ? labelText : "(null)");
    if (strcmp(label, "crash") == 0) Crash();
    if (strcmp(label, "slow") == 0) usleep(50000);
    faultRow = faultColumn = nullColumn = -1;
    crashes = strncmp(label, "crash-", 6) == 0;
    const char* place = crashes ? label + 6 : strncmp(label, "fail-", 5) == 0 ? label + 5 : "";
    if (sscanf(place, "row@%d", &faultRow) != 1 &&
        sscanf(place, "column@%d.%d", &faultRow, &faultColumn) != 2)
        faultRow = faultColumn = -1;
    sscanf(label, "null-column@%d", &nullColumn);
    rows = atoi(rowText);
    produced = 0;
    return atoi(columnText);
}

EXPORT int ExtSrcFetchNextRow(int* block) {
    (void)block;
    if (produced >= rows) return -2;
    if (produced + 1 == faultRow && faultColumn < 0) {
        if (crashes) Crash();
        return -5;
    }
    ++produced;
    return 0;
}

#ifndef VESSA_TEST_WITHOUT_COLUMNS
EXPORT int ExtSrcGetNextColumn(int* block, char* buffer, int size, int* length) {
    if (block[1] == faultRow && block[2] == faultColumn) {
        if (crashes) Crash();
        return -1;
    }
    *length = block[2] == nullColumn
                  ? 0
                  : snprintf(buffer, (size_t)size, "r%dc%d:%s", block[1], block[2], label) + 1;
    return 0;
}
#endif

#ifndef VESSA_TEST_WITHOUT_ERROR_CODE
EXPORT int ExtSrcErrorCode(int* block) {
    (void)block;
    return 42;
}
#endif

#ifdef VESSA_TEST_HANG_ON_UNLOAD
__attribute__((destructor)) static void HangWhileUnloading(void) {
    for (;;) pause();
}
#endif
