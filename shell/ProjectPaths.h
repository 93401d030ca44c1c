#pragma once

// The path form of project files and of the Branch destinations stored in application files: a file
// beside or below the base's folder is a colon and the rest of its path, each further leading colon one
// folder further up ("::lib/a.inc" against "/srv/site/site.vep" is "/srv/lib/a.inc"). The writer puts "/"
// in the rest; the reader takes "/" and "\". A path whose text holds ":" or "\" cannot be stored, since
// both are separators of the form.

#include <QString>

// Encodes path (changed in place) against base, the path of the file that stores it.
void MakeRelativePath(const QString& base, QString& path);
// Decodes path (changed in place) against base; a path in neither encoded form stays as it is.
void MakeAbsolutePath(const QString& base, QString& path);
// An absolute drive path ("C:\Web\a.vaf"), as opposed to an encoded one.
bool HasDriveLetter(const QString& path);
// The text after the last separator ("/" or "\"); without one, after the last colon; else the whole path.
QString GetFileNameFromPath(const QString& path);
// Whether the form can store the path and read the same path back.
bool IsStorableProjectPath(const QString& path);
