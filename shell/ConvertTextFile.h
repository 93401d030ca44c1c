#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// Converting text files written for the previous version to the current meta-tag syntax. Each file is
// first moved to its backup name (".old"); the converted text is then written under its own name.

// The backup name of a path: the extension of the file name replaced by ".old", or ".old" appended.
QString TextFileBackupName(const QString& path);

// Reads the source, converts its tags and writes the result to the destination; 0 when written, 1 when
// not (the user has been told, or there was nothing to convert).
int ConvertTextFile(const QString& source, const QString& destination);

// Converts the files in order off the UI thread, stopping at the first that fails; a backup name that is
// taken, or a file that is no text file (a pipe or a device among them), stops the batch before that file is
// moved. Once the batch has ended the user is told what stopped it and how many were converted, and done,
// when given, hears that count. The batch belongs to owner: when owner goes, the file under way is finished
// and the rest are left as they are, untold.
void ConvertTextFiles(const QStringList& paths, QObject* owner, std::function<void(int converted)> done = {});
