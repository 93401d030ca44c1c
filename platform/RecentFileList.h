#pragma once

#include <QString>
#include <QStringList>

// The most recently used files, newest first, kept in the registry as the values File1, File2, ... of the
// key's subkey "Recent File List".
class RecentFileList {
  public:
    void SetStorage(const QString& registryKey, int size);
    int Size() const { return size_; }
    const QStringList& Files() const { return files_; }

    // Puts the path first (removing an earlier entry of the same file) and saves the list.
    void Add(const QString& path);
    void Remove(int index);
    void Load();
    void Save() const;

    // The menu text of an entry: "&1 name" (the full path when names repeat).
    QString MenuText(int index) const;

  private:
    QString registryKey_;
    int size_ = 0;
    QStringList files_;
};
