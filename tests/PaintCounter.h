#pragma once

// Counts the paint events a widget receives, from its construction on.

#include <QEvent>
#include <QObject>
#include <QWidget>

class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};
