#pragma once

#include <QApplication>

// The wait cursor for the length of a scope, ended on every way out of it.
class ProjectWaitCursor {
  public:
    ProjectWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~ProjectWaitCursor() { QApplication::restoreOverrideCursor(); }
    ProjectWaitCursor(const ProjectWaitCursor&) = delete;
    ProjectWaitCursor& operator=(const ProjectWaitCursor&) = delete;
};
