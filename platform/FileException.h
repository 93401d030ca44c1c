#pragma once

#include <QString>
#include <stdexcept>

// A file operation failed (deleting, renaming, replacing); thrown to the caller where the failure cannot be
// reported by a result.
class FileException : public std::runtime_error {
  public:
    FileException(const QString& path, const QString& what)
        : std::runtime_error((what + QStringLiteral(": ") + path).toStdString()), path_(path) {}
    const QString& Path() const { return path_; }

  private:
    QString path_;
};
