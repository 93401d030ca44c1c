/*
 * Gives the SQL Query window's commands, controls and texts their numeric ids and declares the
 * function that registers the resources behind them. The ids are compile-time constants, marked
 * inline so that every source file including this header shares one definition. Two names are
 * borrowed from the browser's and the controls' ids instead of getting numbers of their own. The
 * code that registers a resource and the code that loads it meet only through these numbers, so
 * both must use the names from here.
 */
#pragma once

// Resource ids of the SQL Query window: its menu and accelerators (those of its document template), its
// toolbar, status texts, log texts and error messages.

#include "browser/resources/BrowserIds.h"
#include "controls/resources/ControlIds.h"
#include "platform/Resources.h"

namespace SQLQueryIds {

// The commands of the "&SQL" menu and of the toolbar.
inline constexpr ResourceId ID_SQL_CONNECT = 32865;
// The six commands run without a gap from 32865 to 32870.
inline constexpr ResourceId ID_SQL_DISCONNECT = 32866;
inline constexpr ResourceId ID_SQL_COMMIT = 32867;
inline constexpr ResourceId ID_SQL_ROLLBACK = 32868;
inline constexpr ResourceId ID_SQL_EXECUTE = 32869;
inline constexpr ResourceId ID_SQL_STOP = 32870;

// Controls of the toolbar and of the results pane.
inline constexpr ResourceId IDR_SQL_QUERY_TOOLBAR = 387;
inline constexpr ResourceId IDC_MAX_MATCHES_LABEL = 1395;
// This control id lies among the numbers of the string ids below, far from the other control ids,
// so check this range too before giving out a new number.
inline constexpr ResourceId IDC_MAX_MATCHES = 63950;
inline constexpr ResourceId IDD_SQL_RESULTS_PAGE = 385;
inline constexpr ResourceId IDD_SQL_LOG_PAGE = 386;
inline constexpr ResourceId IDC_RESULTS_GRID = 1304;
inline constexpr ResourceId IDC_LOG_EDIT = 1305;

inline constexpr ResourceId IDS_DATA_SOURCE_NONE = 63519;
inline constexpr ResourceId IDS_MAX_MATCHES_LABEL = 63952;
// An alias, not a new id: it has the same number as the controls' string, so a change to that text
// shows up here as well.
inline constexpr ResourceId IDS_BLANK = ControlIds::IDS_COLUMN_CONJUNCTION;

// Status texts.
inline constexpr ResourceId IDS_COMMITTING = 63954;
using BrowserIds::IDS_CONNECTING;
inline constexpr ResourceId IDS_FAILED = 63956;
inline constexpr ResourceId IDS_CONNECTED = 63957;
inline constexpr ResourceId IDS_DISCONNECTING = 63958;
inline constexpr ResourceId IDS_DISCONNECTED = 63959;
inline constexpr ResourceId IDS_EXECUTING = 63960;
inline constexpr ResourceId IDS_ROLLING_BACK = 63961;
inline constexpr ResourceId IDS_SUCCESS = 63962;
// The three ids from 64096 to 64098 continue the status texts outside their main block, which ends
// at 63964. The next free number can't be read off the line above.
inline constexpr ResourceId IDS_SUCCESS_ROWS_RETURNED = 64096;
inline constexpr ResourceId IDS_SUCCESS_ROWS_AFFECTED = 64097;
inline constexpr ResourceId IDS_STATEMENT_STOPPED = 64098;
inline constexpr ResourceId IDS_TOTAL_ROWS = 63963;
inline constexpr ResourceId IDS_CURRENT_ROW = 63964;

// Log texts.
inline constexpr ResourceId IDS_LOG_COMMIT = 64008;
inline constexpr ResourceId IDS_LOG_ROLLBACK = 64009;
inline constexpr ResourceId IDS_LOG_ACTION_HEADER = 64010;
inline constexpr ResourceId IDS_LOG_QUERY = 64011;
inline constexpr ResourceId IDS_COLUMN_NUMBER = 64012;
inline constexpr ResourceId IDS_UNKNOWN_ERROR = 64013;
inline constexpr ResourceId IDS_ERROR_TEXT_MISSING = 64014;
inline constexpr ResourceId IDS_ERROR_PREFIX = 64015;
inline constexpr ResourceId IDS_SELECT_KEYWORD = 64016;
inline constexpr ResourceId IDS_ASK_END_WORK = 64021;
inline constexpr ResourceId IDS_CHARACTER_NOT_STORABLE = 64022;

inline constexpr ResourceId IDS_ONLY_DATA_SOURCE_ACTIONS = 61356;

// The messages of the data-source error codes.
inline constexpr ResourceId IDS_ERROR_MEMORY = 63968;
inline constexpr ResourceId IDS_ERROR_NOT_FOUND = 63969;
inline constexpr ResourceId IDS_ERROR_APPLICATION_FILE = 63970;
inline constexpr ResourceId IDS_ERROR_CANNOT_CONNECT = 63971;
inline constexpr ResourceId IDS_ERROR_SPECIFICATION_VERSION = 63972;
// The numbers of the error messages have gaps, here from 63972 to 63975 and later from 63977 to
// 63990. An id can't be worked out by counting up from the first one; use the name.
inline constexpr ResourceId IDS_ERROR_INVALID_VALUE = 63975;
inline constexpr ResourceId IDS_ERROR_GLOBAL_KEY = 63976;
inline constexpr ResourceId IDS_ERROR_GLOBAL_NAME = 63977;
inline constexpr ResourceId IDS_ERROR_DATA_SOURCE = 63990;
inline constexpr ResourceId IDS_ERROR_NOT_CONNECTED = 63991;
inline constexpr ResourceId IDS_ERROR_ALREADY_CONNECTED = 63992;
inline constexpr ResourceId IDS_ERROR_NO_DATA = 63993;
inline constexpr ResourceId IDS_ERROR_BAD_COLUMN = 63994;
inline constexpr ResourceId IDS_ERROR_TOO_MANY_SESSIONS = 63995;
inline constexpr ResourceId IDS_ERROR_DATABASE = 63996;
inline constexpr ResourceId IDS_ERROR_HOST_NOT_FOUND = 63999;
inline constexpr ResourceId IDS_ERROR_META_TAG = 64000;
inline constexpr ResourceId IDS_ERROR_TIMED_OUT = 64001;
inline constexpr ResourceId IDS_ERROR_CONNECTION_LOST = 64002;

}  // namespace SQLQueryIds

// Registers the strings, menu, accelerators, toolbar and icons above (again harmlessly).
void RegisterSQLQueryResources();
