#include "shell/ProjectPaths.h"

namespace {

constexpr QChar kColon = u':';
constexpr QChar kSlash = u'/';
constexpr QChar kBackslash = u'\\';

qsizetype LastSeparator(const QString& text) {
    return std::max(text.lastIndexOf(kSlash), text.lastIndexOf(kBackslash));
}

QString WithSeparatorsAsSlashes(QString text) {
    return text.replace(kBackslash, kSlash).replace(kColon, kSlash);
}

}  // namespace

// The folders of this system have no drive: the walk up from the base's folder always ends at "/". Names
// differ in case on this system, so the folder is a prefix only with the same case.
void MakeRelativePath(const QString& base, QString& path) {
    if (base.isEmpty() || path.isEmpty()) return;
    QString folder = base.left(LastSeparator(base) + 1);
    QString prefix(kColon);
    while (!path.startsWith(folder)) {
        prefix += kColon;
        folder.chop(1);
        folder.truncate(LastSeparator(folder) + 1);
    }
    const QString rest = path.mid(folder.size());
    path = rest.isEmpty() ? QString(path).replace(kSlash, kColon) : prefix + rest;
}

void MakeAbsolutePath(const QString& base, QString& path) {
    if (base.isEmpty() || path.isEmpty()) return;
    if (path.startsWith(kColon)) {
        QString folder = base;
        qsizetype colons = 0;
        while (colons < path.size() && path[colons] == kColon) {
            if (const qsizetype separator = LastSeparator(folder); separator >= 0) folder.truncate(separator);
            ++colons;
        }
        path = folder + kSlash + WithSeparatorsAsSlashes(path.mid(colons));
        return;
    }
    // The other-drive form: "D:Images:logo.gif".
    if (const qsizetype colon = path.indexOf(kColon); colon >= 1)
        path = path.left(colon + 1) + kSlash + WithSeparatorsAsSlashes(path.mid(colon + 1));
}

bool HasDriveLetter(const QString& path) {
    return path.size() >= 2 && path[0] != kColon && path[1] == kColon && path.lastIndexOf(kColon) == 1;
}

QString GetFileNameFromPath(const QString& path) {
    qsizetype cut = LastSeparator(path);
    if (cut < 0) cut = path.lastIndexOf(kColon);
    return path.mid(cut + 1);
}

bool IsStorableProjectPath(const QString& path) {
    return !path.contains(kColon) && !path.contains(kBackslash);
}
