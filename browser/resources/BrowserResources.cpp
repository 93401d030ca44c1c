#include "browser/resources/BrowserIds.h"

namespace {

using namespace BrowserIds;

const StringResource kStrings[] = {
    {IDS_ALL, "All"},
    {IDS_CATEGORY_ODBC, "ODBC"},
    {IDS_CATEGORY_ORACLE, "Oracle"},
    {IDS_CATEGORY_DAL, "DAL"},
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
};

const DialogResource kDialogs[] = {
    {IDD_SELECT_TABLES, "Select Tables", 300, 220},
};

}  // namespace

void RegisterBrowserResources() {
    Resources::Instance().AddStrings(kStrings);
    Resources::Instance().AddDialogs(kDialogs);
}
