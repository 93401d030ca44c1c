/* A user's library for DLL actions. The query's first value is the number of rows, the second the number of
   columns, the third a label; each cell tells the call block's row and column and the label. A label
   "crash" makes the query fault, "slow" makes it take 50 ms. Built in variants that lack an entry point or hang while unloading. */

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int rows;
static int produced;
static char label[64];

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
    if (strcmp(label, "crash") == 0) *(volatile int*)0 = 1;
    if (strcmp(label, "slow") == 0) usleep(50000);
    rows = atoi(rowText);
    produced = 0;
    return atoi(columnText);
}

EXPORT int ExtSrcFetchNextRow(int* block) {
    (void)block;
    if (produced >= rows) return -2;
    ++produced;
    return 0;
}

#ifndef VESSA_TEST_WITHOUT_COLUMNS
EXPORT int ExtSrcGetNextColumn(int* block, char* buffer, int size, int* length) {
    *length = snprintf(buffer, (size_t)size, "r%dc%d:%s", block[1], block[2], label) + 1;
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
