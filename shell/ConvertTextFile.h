#pragma once

#include <QString>
#include <QStringList>

// Converting text files written for the previous version to the current meta-tag syntax. Each file is
// first moved to its backup name (".old"); the converted text is then written under its own name.

// The backup name of a path: the extension of the file name replaced by ".old", or ".old" appended.
QString TextFileBackupName(const QString& path);

// Reads the source, converts its tags and writes the result to the destination; 0 when written, 1 when
// not (the user has been told, or there was nothing to convert).
int ConvertTextFile(const QString& source, const QString& destination);

// Converts the files in order, stopping at the first that fails; a backup name that is taken stops the
// batch before that file is moved. Tells how many were converted. Answers that count.
int ConvertTextFiles(const QStringList& paths);
