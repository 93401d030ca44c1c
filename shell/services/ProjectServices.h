#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

// The kinds of file a project holds, as its tree numbers them.
enum class ProjectFileKind { ApplicationFile = 0, TextFile = 1, HtmlFile = 2 };

// One file of the open project as the editors see it.
struct ProjectFileItem {
    std::string path;  // full path, as the project file holds it
    ProjectFileKind kind = ProjectFileKind::ApplicationFile;
    QPointer<QWidget> view;  // the window the project records for the file; null when none is open
};

// What the editors and the Find and Replace dialogs need of the open project. The project pane
// implements it; the program hands the implementation over at start-up.
class IProjectFiles {
  public:
    virtual ~IProjectFiles() = default;

    // The project's application files, in the order of the project's items.
    virtual std::vector<ProjectFileItem> GetApplicationFileItems() = 0;
    // Its application, text and HTML files, in the same order.
    virtual std::vector<ProjectFileItem> GetSearchableFileItems() = 0;
};

// Null (the default) while no project pane exists; an empty project answers empty lists.
void SetProjectFiles(IProjectFiles* files);
IProjectFiles* GetProjectFiles();
