#pragma once

// Resource ids of the data-source browser: the stored data-source settings, the type managers and the
// Select Tables dialog.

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

}  // namespace BrowserIds

// Registers the browser's resources; called once at start-up.
void RegisterBrowserResources();
