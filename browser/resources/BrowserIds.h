#pragma once

// Resource ids of the data-source browser: the stored data-source settings, the type managers and the
// Select Tables dialog.

#include "controls/resources/ControlIds.h"
#include "platform/Resources.h"

namespace BrowserIds {

inline constexpr ResourceId IDD_SELECT_TABLES = 253;
inline constexpr ResourceId IDS_ALL = 63750;

// Category names of the type managers, which are also the kind keys of the stored settings.
inline constexpr ResourceId IDS_CATEGORY_ODBC = 63761;
inline constexpr ResourceId IDS_CATEGORY_ORACLE = 63762;
inline constexpr ResourceId IDS_CATEGORY_DAL = 63763;

// The stored settings: root key, list key and value names.
inline constexpr ResourceId IDS_REG_DATA_SOURCES_KEY = 63824;
inline constexpr ResourceId IDS_REG_HOST_TYPE = 63825;
inline constexpr ResourceId IDS_REG_HOST_NAME = 63826;
inline constexpr ResourceId IDS_REG_DATABASE = 63827;
inline constexpr ResourceId IDS_REG_LIST_KEY = 63828;
inline constexpr ResourceId IDS_REG_DBMS_NAME = 63830;
inline constexpr ResourceId IDS_REG_UID = 63831;
inline constexpr ResourceId IDS_REG_PWD = 63832;
inline constexpr ResourceId IDS_REG_DBMS_UID = 63833;
inline constexpr ResourceId IDS_REG_DBMS_PWD = 63834;
inline constexpr ResourceId IDS_REG_DB_UID = 63835;
inline constexpr ResourceId IDS_REG_DB_PWD = 63836;
inline constexpr ResourceId IDS_REG_SRV_UID = 63837;
inline constexpr ResourceId IDS_REG_SRV_PWD = 63838;
inline constexpr ResourceId IDS_REG_SRV_DBMS_UID = 63839;
inline constexpr ResourceId IDS_REG_SRV_DBMS_PWD = 63848;
inline constexpr ResourceId IDS_REG_SRV_DB_UID = 63849;
inline constexpr ResourceId IDS_REG_SRV_DB_PWD = 63864;
inline constexpr ResourceId IDS_REG_REMEMBER = 63865;
inline constexpr ResourceId IDS_REG_DEPLOYMENT = 63867;

// The Data Sources pane.
inline constexpr ResourceId IDS_REG_PRIMARY_KEYS = 63823;
inline constexpr ResourceId IDS_CONNECTING = 63955;
inline constexpr ResourceId IDS_READY = 57345;
inline constexpr ResourceId IDS_LOADING_TABLES = 61309;
inline constexpr ResourceId IDS_CANNOT_CONNECT = 61311;
inline constexpr ResourceId IDS_CONFIRM_REMOVE = 63680;
inline constexpr ResourceId IDS_COLUMN_PROPERTIES = 64033;
inline constexpr ResourceId IDS_TABLE_PROPERTIES = 64040;
inline constexpr ResourceId IDS_DATA_SOURCE_PROPERTIES = 64041;

// The login and selection dialogs, and the bitmaps of the kinds in the selection list.
inline constexpr ResourceId IDD_DATA_SOURCE_LOGIN = 418;
inline constexpr ResourceId IDD_DATA_SOURCE_SELECTION = 238;
inline constexpr ResourceId IDB_ODBC_DATA_SOURCE = 130;
inline constexpr ResourceId IDB_ORACLE_DATA_SOURCE = 325;
inline constexpr ResourceId IDB_DAL_DATA_SOURCE = 364;

// The property pages of data sources, tables and columns.
inline constexpr ResourceId IDD_COLUMN_PAGE = 10005;
inline constexpr ResourceId IDD_TABLE_PAGE = 10009;
inline constexpr ResourceId IDD_DATA_SOURCE_GENERAL = 10010;
inline constexpr ResourceId IDD_DATA_SOURCE_DEVELOPMENT = 10011;
inline constexpr ResourceId IDD_DATA_SOURCE_DEPLOYMENT = 10012;
inline constexpr ResourceId IDS_TYPE_BOOLEAN = 63572;
inline constexpr ResourceId IDS_TYPE_SHORT_INTEGER = 63573;
inline constexpr ResourceId IDS_TYPE_INTEGER = 63574;
inline constexpr ResourceId IDS_TYPE_SHORT_FLOAT = 63575;
inline constexpr ResourceId IDS_TYPE_FLOAT = 63576;
inline constexpr ResourceId IDS_TYPE_DATE = 63577;
inline constexpr ResourceId IDS_TYPE_TIME = 63578;
inline constexpr ResourceId IDS_TYPE_TIMESTAMP = 63579;
inline constexpr ResourceId IDS_TYPE_CHAR = 63580;
inline constexpr ResourceId IDS_TYPE_DECIMAL = 63581;
inline constexpr ResourceId IDS_TYPE_MONEY = 63582;
inline constexpr ResourceId IDS_TYPE_VARCHAR = 63583;
inline constexpr ResourceId IDS_TYPE_VARBIN = 63584;
inline constexpr ResourceId IDS_TYPE_LONGCHAR = 63585;
inline constexpr ResourceId IDS_TYPE_PICTURE = 63586;
inline constexpr ResourceId IDS_TYPE_SOUND = 63587;
inline constexpr ResourceId IDS_TYPE_ICON = 63588;
inline constexpr ResourceId IDS_TYPE_MOVIE = 63589;
inline constexpr ResourceId IDS_TYPE_DOCUMENT = 63590;
inline constexpr ResourceId IDS_TYPE_DEFAULT = 63591;
inline constexpr ResourceId IDS_TYPE_LONG_BINARY = 63597;
inline constexpr ResourceId IDS_TRUE = 63756;

// The Oracle and DAL data-source dialogs and their type managers.
inline constexpr ResourceId IDD_OCI_DATA_SOURCE = 344;
inline constexpr ResourceId IDD_DAL_DATA_SOURCE = 373;
inline constexpr ResourceId IDS_UNTITLED_NAME = ControlIds::IDS_UNTITLED_NAME;
inline constexpr ResourceId IDS_UNTITLED_DATA_SOURCE = 63779;
inline constexpr ResourceId IDS_OCI_NOT_LOADED = 61344;
inline constexpr ResourceId IDS_DAL_CANNOT_CONNECT = 61350;
inline constexpr ResourceId IDS_DAL_CANNOT_OPEN_DBMS = 61351;
inline constexpr ResourceId IDS_FALSE = 63757;

}  // namespace BrowserIds

// Registers the browser's resources; called once at start-up.
void RegisterBrowserResources();
