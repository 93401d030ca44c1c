#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

class CWinQueryDocument;
class IActionsWindow;
class QTreeWidgetItem;
class QWidget;
class TQueryDocument;

// The document properties an application file's pages edit, as they stood when the file was loaded.
struct ProjectDocumentProperties {
    bool debug = false;
    QByteArray author, title, version, comment, astSignature;

    static ProjectDocumentProperties Of(const TQueryDocument& document);
    bool operator==(const ProjectDocumentProperties&) const = default;
};

// One file of the open project: its label, its absolute path, the application file loaded to edit its
// properties while no window shows it, and the windows that show it now.
class CProjectItem {
  public:
    CProjectItem(const QString& name, const QString& path);
    ~CProjectItem();

    QString name;
    QString path;
    // The bytes of the SOURCE line the item was read from and the path they gave: written back as read
    // while the path is the same.
    QByteArray storedSource;
    QString storedPath;
    std::unique_ptr<TQueryDocument> document;
    // What the loaded document held when read, and its file's modification time then: a document the
    // pages did not change is never written, nor one whose file another program changed since.
    ProjectDocumentProperties loadedProperties;
    QDateTime loadedFileTime;
    IActionsWindow* actionsWindow = nullptr;
    CWinQueryDocument* windowDocument = nullptr;
    QPointer<QWidget> textView;
    QTreeWidgetItem* treeItem = nullptr;
};

struct CProjectProperty {
    CProjectProperty(const QString& name, const QString& value) : name(name), value(value) {}
    QString name;
    QString value;
    // The bytes the name and value were read from, written back while the texts are unchanged.
    QByteArray nameBytes;
    QByteArray valueBytes;
};

// The "#Prop" lines of a project in order; names compare ignoring ASCII case.
class CPropertyList {
  public:
    // Replaces a property of the same name, which moves the name to the end; the new count.
    int Add(std::unique_ptr<CProjectProperty> property);
    // The value of the first property of the name; null when there is none.
    const QString* GetValue(const QString& name) const;
    int Remove(const QString& name);
    const CProjectProperty* Find(const QString& name) const;
    const std::vector<std::unique_ptr<CProjectProperty>>& Properties() const { return properties_; }
    bool IsEmpty() const { return properties_.empty(); }
    void RemoveAll() { properties_.clear(); }

  private:
    std::vector<std::unique_ptr<CProjectProperty>>::iterator FindEntry(const QString& name);

    std::vector<std::unique_ptr<CProjectProperty>> properties_;
};
