#pragma once

// The ODBC installer's functions, looked up by name in the installer library when they are called (a
// missing library or function shows "ODBC Installer Error" and the call fails). Data sources are written
// to and read from the user's own odbc.ini or the system's, never both at once.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>

namespace OdbcInstaller {

enum class Scope { User, System };

using Setting = QPair<QByteArray, QByteArray>;

// Writes the data source anew: its driver, then each setting in order (an older section goes first).
bool WriteDataSource(Scope scope, const QByteArray& name, const QByteArray& driver,
                     const QList<Setting>& settings);
bool RemoveDataSource(Scope scope, const QByteArray& name);
// The settings of the data source's section in file order; empty when there is none.
QList<Setting> ReadDataSource(Scope scope, const QByteArray& name);
// The names of the installed drivers.
QStringList InstalledDrivers();
// The system's odbc.ini can be written by this user (true when the installer does not say where it is:
// the write itself then reports).
bool SystemFileWritable();

}  // namespace OdbcInstaller
