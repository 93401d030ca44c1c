#pragma once

// The tables the user chose to see of a data source, remembered in the user's preferences file as one
// 'mTbl' record named by the data-source name: the name in a field of 129 bytes, then each qualified table
// name followed by a tab. A name that does not fit the field has no remembered choice: nothing is written
// or read for it.

#include <QString>
#include <QStringList>

// The remembered qualified table names; empty when none (or the file cannot be opened).
QStringList ReadChosenTables(const QString& dataSourceName);
// Replaces the remembered choice; false when it could not be written.
bool WriteChosenTables(const QString& dataSourceName, const QStringList& qualifiedNames);
