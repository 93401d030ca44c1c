#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QWidget;

// Gives the focus back to the window that a popup menu or a modal dialog interrupted, once it closes. A
// window manager usually does this; where none does (or a platform activates popups), the interrupted
// window stayed inactive and its commands disabled until the next click.
class FocusReturn : public QObject {
  public:
    explicit FocusReturn(QObject* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The window each open popup or dialog interrupted.
    QHash<QObject*, QPointer<QWidget>> interrupted_;
};
