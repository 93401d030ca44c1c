/*
 * Holds the fixed texts, icons and dialog descriptions of the browser as three constant tables and
 * hands them to the program-wide Resources object. Nothing is looked up here: once
 * RegisterBrowserResources has run, other code can ask Resources for an entry by the id declared
 * in BrowserIds.h. The registration therefore has to come before the first look-up of one of these
 * ids. The tables are private to this source file, so that function is the one way in to them.
 */
#include "browser/resources/BrowserIds.h"

namespace {

using namespace BrowserIds;

// Each row pairs an id with its text. A "%1" marks the place where a data source name is filled in
// at run time, so a reworded text must keep it. "Loading tables of " ends in a blank because a
// name is meant to follow it directly. In the IDS_REG_DATA_SOURCES_KEY row a doubled backslash is
// the C++ escape for a single one.
const StringResource kStrings[] = {
    {IDS_ALL, "All"},
    {IDS_CATEGORY_ODBC, "ODBC"},
    {IDS_CATEGORY_ORACLE, "Oracle"},
    {IDS_CATEGORY_DAL, "DAL"},
    {IDS_UNTITLED_DATA_SOURCE, "Untitled Data Source"},
    {IDS_OCI_NOT_LOADED,
     "The Oracle client software could not be loaded. Although you can create an Oracle data source without "
     "the client software, you will not be able to use it until the Oracle client software is installed "
     "correctly. "},
    {IDS_DAL_CANNOT_CONNECT, "Couldn't to connect to DAL server."},
    {IDS_DAL_CANNOT_OPEN_DBMS, "Couldn't to open the DBMS using DAL server."},
    {IDS_REG_DATA_SOURCES_KEY, "SOFTWARE\\Ostramend\\Vessa3\\3.0\\Editor\\DataSources"},
    {IDS_REG_HOST_TYPE, "HostType"},
    {IDS_REG_HOST_NAME, "HostName"},
    {IDS_REG_DATABASE, "DataBase"},
    {IDS_REG_LIST_KEY, "Data Sources"},
    {IDS_REG_DBMS_NAME, "DBMSName"},
    {IDS_REG_UID, "UID"},
    {IDS_REG_PWD, "PWD"},
    {IDS_REG_DBMS_UID, "DBMSUID"},
    {IDS_REG_DBMS_PWD, "DBMSPWD"},
    {IDS_REG_DB_UID, "DBUID"},
    {IDS_REG_DB_PWD, "DBPWD"},
    {IDS_REG_SRV_UID, "SRVUID"},
    {IDS_REG_SRV_PWD, "SRVPWD"},
    {IDS_REG_SRV_DBMS_UID, "SRVDBMSUID"},
    {IDS_REG_SRV_DBMS_PWD, "SRVDBMSPWD"},
    {IDS_REG_SRV_DB_UID, "SRVDBUID"},
    {IDS_REG_SRV_DB_PWD, "SRVDBPWD"},
    {IDS_REG_REMEMBER, "REMEMBER"},
    {IDS_REG_DEPLOYMENT, "DEPLOYMENT"},
    {IDS_REG_PRIMARY_KEYS, "PrimaryKeys"},
    {IDS_CONNECTING, "Connecting..."},
    {IDS_READY, "Ready"},
    {IDS_LOADING_TABLES, "Loading tables of "},
    {IDS_CANNOT_CONNECT,
     "Couldn't connect to the data source \"%1\". Check the user name and password or the "
     "data source configuration."},
    {IDS_CONFIRM_REMOVE, "Are you sure you want to remove the %1 data source?\n"},
    {IDS_COLUMN_PROPERTIES, "Column Properties"},
    {IDS_TABLE_PROPERTIES, "Table Properties"},
    {IDS_DATA_SOURCE_PROPERTIES, "Data Source Properties"},
    {IDS_TYPE_BOOLEAN, "Boolean"},
    {IDS_TYPE_SHORT_INTEGER, "Short Integer"},
    {IDS_TYPE_INTEGER, "Integer"},
    {IDS_TYPE_SHORT_FLOAT, "Short Float"},
    {IDS_TYPE_FLOAT, "Float"},
    {IDS_TYPE_DATE, "Date"},
    {IDS_TYPE_TIME, "Time"},
    {IDS_TYPE_TIMESTAMP, "Timestamp"},
    {IDS_TYPE_CHAR, "Char"},
    {IDS_TYPE_DECIMAL, "Decimal"},
    {IDS_TYPE_MONEY, "Money"},
    {IDS_TYPE_VARCHAR, "Varchar"},
    {IDS_TYPE_VARBIN, "Varbin"},
    {IDS_TYPE_LONGCHAR, "Longchar"},
    {IDS_TYPE_PICTURE, "Picture"},
    {IDS_TYPE_SOUND, "Sound"},
    {IDS_TYPE_ICON, "Icon"},
    {IDS_TYPE_MOVIE, "Movie"},
    {IDS_TYPE_DOCUMENT, "Document"},
    {IDS_TYPE_DEFAULT, "Default Type"},
    {IDS_TYPE_LONG_BINARY, "Long Binary"},
    {IDS_TRUE, "True"},
    {IDS_FALSE, "False"},
};

// The kinds in the Data Source Selection list.
const IconResource kIcons[] = {
    {IDB_ODBC_DATA_SOURCE, "network-server"},
    {IDB_ORACLE_DATA_SOURCE, "drive-harddisk"},
    {IDB_DAL_DATA_SOURCE, "network-workgroup"},
};

// The id, not the title, tells the rows apart: the column page, the table page and the first data
// source page all share the title "General".
const DialogResource kDialogs[] = {
    {IDD_SELECT_TABLES, "Select Tables", 300, 220},
    {IDD_OCI_DATA_SOURCE, "Oracle Data Source", 0, 0},
    {IDD_DAL_DATA_SOURCE, "DAL Data Source", 0, 0},
    {IDD_DATA_SOURCE_LOGIN, "Dialog", 0, 0},
    {IDD_DATA_SOURCE_SELECTION, "Data Source Selection", 0, 0},
    {IDD_COLUMN_PAGE, "General", 0, 0},
    {IDD_TABLE_PAGE, "General", 0, 0},
    {IDD_DATA_SOURCE_GENERAL, "General", 0, 0},
    {IDD_DATA_SOURCE_DEVELOPMENT, "Development", 0, 0},
    {IDD_DATA_SOURCE_DEPLOYMENT, "Deployment", 0, 0},
};

}  // namespace

// The tables have static storage, so their rows stay valid after this call returns, for as long as
// the program runs.
void RegisterBrowserResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddDialogs(kDialogs);
    Resources::Instance().AddIcons(kIcons);
}
