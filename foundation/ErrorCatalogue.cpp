/*
 * Looks up a server error number in a table compiled into the program and hands back its numbers,
 * message and hint. FindError walks the table from the top and copies the matching row into the
 * caller's variables; the texts are passed as pointers to string literals, so they stay valid for
 * the whole run and must not be freed. The table is constant and the search keeps no state, so
 * lookups from several threads need no lock. A number without a row clears the outputs and leaves
 * a line in the diagnostic log.
 */
#include "foundation/ErrorCatalogue.h"

#include "foundation/Log.h"

namespace {

// Rows are filled by position, so the order of these fields is part of the table's format. The
// first four are all int32_t and the last two both const char*, so swapping two neighbours of the
// same type would still compile and silently change what every row means.
struct ErrorCatalogueRow {
    // The search key, negative in every row; 0 and positive numbers therefore always miss.
    int32_t number;
    // 0 in every row, so a hit and a miss give the caller the same value here.
    int32_t firstNumber;
    // 4 for the three script rows -13, -14 and -15, and 0 for all others, including the
    // script-related -22 and -23.
    int32_t errorClass;
    // 0 in every row, like firstNumber.
    int32_t secondNumber;
    // Never null in the table. The final period belongs to the text and is not present everywhere:
    // -5 and -304, for example, end without one.
    const char* message;
    // Never null in the table either: a row without advice points to the single blank. A null hint
    // from FindError therefore means that the number is unknown, not that the error has no hint.
    const char* hint;
};

// Rows without a hint of their own carry a single blank.
constexpr const char kNoHint[] = " ";

// Rows run from -1 downwards in groups with gaps, such as -6 and -7, which have no row. The order
// is for the reader only, since the search does not rely on it, but a number must not appear
// twice: the later row would never be reached. A new row needs all six values, with kNoHint rather
// than null where there is no advice, so that callers can keep printing the hint without a test.
constexpr ErrorCatalogueRow ErrorCatalogue[] = {
    {-1, 0, 0, 0, "There was not enough memory to complete the requested operation.", kNoHint},
    {-2, 0, 0, 0, "The specified object was not found.", kNoHint},
    {-3, 0, 0, 0, "The application file was either missing or invalid.", kNoHint},
    {-4, 0, 0, 0, "Unable to connect to the specified data source.",
     "Verify that data source is properly configured and that database server is online."},
    {-5, 0, 0, 0, "Bad application file format version", kNoHint},
    {-8, 0, 0, 0, "Invalid value specified. Previous value has been used.", kNoHint},
    {-9, 0, 0, 0, "Invalid or empty variable key.", kNoHint},
    {-10, 0, 0, 0, "Invalid or empty variable name.", kNoHint},
    {-11, 0, 0, 0, "Invalid or empty array name.", kNoHint},
    {-12, 0, 0, 0, "Missing or invalid rows loop.", kNoHint},
    {-13, 0, 4, 0, "Cannot initialize the JavaScript runtime.", kNoHint},
    {-14, 0, 4, 0, "Invalid scope for this script.", kNoHint},
    {-15, 0, 4, 0, "Script execution timeout.", kNoHint},
    {-16, 0, 0, 0, "Begin Transaction encountered while existing transaction still open.", kNoHint},
    {-17, 0, 0, 0, "End Transaction encountered with no open transaction.", kNoHint},
    {-18, 0, 0, 0, "Error during expression evaluation.", kNoHint},
    {-19, 0, 0, 0, "The maximum number of concurrent requests has been exceeded.", kNoHint},
    {-20, 0, 0, 0, "The application file tag nesting exceeded limit.", kNoHint},
    {-21, 0, 0, 0, "Loop execution timeout.", kNoHint},
    {-22, 0, 0, 0, "The specified script language is not supported.", kNoHint},
    {-23, 0, 0, 0, "Perl interpreter detected a syntax or run-time error.", kNoHint},
    {-101, 0, 0, 0, "General error during data source operation.", kNoHint},
    {-102, 0, 0, 0, "No data source connection exists.", kNoHint},
    {-103, 0, 0, 0, "Connection to data source already exists.", kNoHint},
    {-104, 0, 0, 0, "No data found.", kNoHint},
    {-105, 0, 0, 0, "Invalid column number specified.", "Column number not in range of selected columns."},
    {-106, 0, 0, 0, "The maximum number of concurrent connections for this data source has been exceeded.",
     "Please try again later."},
    {-107, 0, 0, 0, "Could not open specified database.",
     "Verify database name and ensure proper access privileges."},
    {-110, 0, 0, 0, "The specified data source cannot be found.", kNoHint},
    {-111, 0, 0, 0, "Invalid meta tag for this action.", "A data source is needed here."},
    {-112, 0, 0, 0, "Data source timed out.",
     "The data source operation took too long to execute. Try adjusting the server timeout parameter."},
    {-113, 0, 0, 0, "Unable to communicate with the specified data source.",
     "The existing connection was lost.  Please try again."},
    {-116, 0, 0, 0, "Could not write to configuration file.", "Check the file permissions."},
    {-117, 0, 0, 0, "This action requires a data source.", kNoHint},
    {-201, 0, 0, 0, "Failed to connect to gateway.", kNoHint},
    {-202, 0, 0, 0, "There are no gateways currently defined.", kNoHint},
    {-203, 0, 0, 0, "A gateway with that name already exists.", kNoHint},
    {-204, 0, 0, 0, "Failed to remove gateway.", kNoHint},
    {-205, 0, 0, 0, "A data source with that name already exists.", kNoHint},
    {-206, 0, 0, 0, "There are no data sources currently defined.", kNoHint},
    {-301, 0, 0, 0, "The specified file or directory does not exist.", kNoHint},
    {-302, 0, 0, 0, "A permissions error occurred while trying to access the specified file.", kNoHint},
    {-303, 0, 0, 0, "Can not open the specified file.", kNoHint},
    {-304, 0, 0, 0, "Unable to obtain a write lock on the file", kNoHint},
    {-305, 0, 0, 0, "The specified file already exists.", kNoHint},
    {-306, 0, 0, 0, "No file name is specified.", kNoHint},
    {-321, 0, 0, 0, "Unable to connect to the specified SMTP sever.", kNoHint},
    {-322, 0, 0, 0, "Mail messages must have a From address.", kNoHint},
    {-323, 0, 0, 0, "Vessa supports only US-ASCII (7-bit) characters in message content.", kNoHint},
    {-324, 0, 0, 0, "Connected to SMTP server, but a communication error occurred.", kNoHint},
    {-325, 0, 0, 0, "Mail messages must have a destination address.", kNoHint},
    {-401, 0, 0, 0, "This feature has been disabled by the administrator.", kNoHint},
    {-501, 0, 0, 0, "Only a branch to a top-level action is allowed when branching to different file.",
     kNoHint},
    {-502, 0, 0, 0, "The number of nested returning Branch actions exceeds the limit.",
     "Check for an endless loop, or increase the returnDepth configuration variable value."},
    {-503, 0, 0, 0, "The file was not loaded because it has a corrupt structure.", kNoHint},
    {-504, 0, 0, 0, "The application file specified in this Branch action cannot be found.", kNoHint},
    {-505, 0, 0, 0, "The Branch destination action cannot be found in the specified application file.",
     kNoHint},
    {-506, 0, 0, 0, "The number of actions executed so far exceeds the limit.",
     "Check for an endless loop, or increase the maxActions configuration variable value."},
    {-510, 0, 0, 0, "The structure of the application file is corrupt.", kNoHint},
    {-511, 0, 0, 0, "This action may not have a child.", kNoHint},
    {-512, 0, 0, 0, "This action has a malformed structure.", kNoHint},
    {-513, 0, 0, 0, "The branch destination cannot be found or is at an invalid level.", kNoHint},
    {-514, 0, 0, 0, "The Break action is valid only within For and While Loop actions and in groups.",
     kNoHint},
    {-515, 0, 0, 0, "The Elseif/Else action is valid only when preceeded by If action.", kNoHint},
    {-520, 0, 0, 0, "A NULL node was encountered", kNoHint},
    {-521, 0, 0, 0, "An empty node was encountered.", kNoHint},
    {-522, 0, 0, 0, "A container-type node expected, but not found.", kNoHint},
    {-601, 0, 0, 0, "System scope is for configuration variables only.", "Try using Domain scope instead."},
    {-602, 0, 0, 0, "The Domain scope is not defined.", "Set the value of domainScopeKey."},
    {-603, 0, 0, 0, "The array subscript is not within the range for the defined array.", kNoHint},
    {-604, 0, 0, 0, "The string used to construct the array is invalid.",
     "Check the delimiters, and make sure the dimensions match."},
    {-605, 0, 0, 0, "You cannot apply array subscript operations on scalar variables.", kNoHint},
    {-606, 0, 0, 0, "You do not have the correct password to set system variables.", kNoHint},
    {-607, 0, 0, 0, "You cannot get the value of the configuration password.", kNoHint},
    {-608, 0, 0, 0, "You cannot purge the contents of the system scope.", kNoHint},
    {-609, 0, 0, 0, "You may not set configuration variables in the cookie scope.",
     "Try using the user or local scope instead."},
    {-610, 0, 0, 0, "Destination's dimensions do not match source's for array section assignment.", kNoHint},
    {-611, 0, 0, 0,
     "Row and column dimensions within the @ARRAY tag must be greater than 0 if there is no initialization "
     "string.",
     kNoHint},
    {-612, 0, 0, 0,
     "The initialization string does not match the specified row and column dimensions, or the row and "
     "column dimensions are inconsistent within the initialization string.",
     kNoHint},
    {-613, 0, 0, 0,
     "The row and column delimiters must be fully unique if the array dimensions are not specified.",
     kNoHint},
    {-614, 0, 0, 0, "An array was expected as a parameter.", kNoHint},
    {-615, 0, 0, 0, "Parameter arrays must have the same number of columns.", kNoHint},
    {-616, 0, 0, 0, "A scalar cannot be pushed into an array with multiple columns", kNoHint},
    {-617, 0, 0, 0, "A value to add must be specified.", kNoHint},
    {-618, 0, 0, 0, "The COLS argument cannot be parsed.", kNoHint},
    {-619, 0, 0, 0, "The EXPR argument of a FILTER tag cannot be parsed.", kNoHint},
    {-700, 0, 0, 0, "Invalid outer join.", kNoHint},
    {-701, 0, 0, 0, "A table specified is an inner table to more than one outer table.", kNoHint},
    {-702, 0, 0, 0, "Outer join specified creates cyclic join relationships.", kNoHint},
};

}  // namespace

// All five output pointers must be valid, because they are written without a test on a hit and on
// a miss alike; the caller never sees old values left in them. For example, -105 gives 0, 0, 0,
// "Invalid column number specified." and the hint about the range of selected columns, while -6
// gives three zeros, two null pointers and false. A caller must check the result before using the
// message as a string.
bool FindError(int32_t number, int32_t* firstNumber, int32_t* errorClass, int32_t* secondNumber,
               const char** message, const char** hint) {
    // A linear search is enough for a table of this size and lets rows be added anywhere. Taking
    // each row by reference avoids copying it.
    for (const ErrorCatalogueRow& row : ErrorCatalogue) {
        // Only an exact match counts, sign included: 13 does not find the row for -13.
        if (row.number == number) {
            *firstNumber = row.firstNumber;
            *errorClass = row.errorClass;
            *secondNumber = row.secondNumber;
            *message = row.message;
            *hint = row.hint;
            // Leaving at the first match skips the clearing code below, which would otherwise wipe
            // the values just copied.
            return true;
        }
    }
    *firstNumber = *errorClass = *secondNumber = 0;
    *message = *hint = nullptr;
    // Logged after the outputs are cleared, so they are already in their final state if a log hook
    // runs. For -6 the message reads "Failed to get string resource errNum = -6", and the log adds
    // the closing period itself, which is why the format has none.
    WriteLog("RESOURCE", "Failed to get string resource errNum = %d", number);
    // The result is the same whether or not the log is switched on, so callers can rely on it
    // alone.
    return false;
}
