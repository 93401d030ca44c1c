#pragma once

// Whether a shown window, at the size it has, shows all its controls: each visible control has a size,
// is at least as large as its content asks for (else its text or its rows are cut), and lies inside the
// widget that holds it; a toolbar shows all its items. The parts Qt builds inside a control (a combo box's
// field, a list's scroll bars) and what scrolls inside a viewport are the control's own business and skipped.
// Every page of every tab widget is looked at in turn.

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>
#include <string>

// The main window as the program first opens it on a 1280x1024 screen: three quarters of the screen.
inline constexpr QSize kFirstMainWindowSize{960, 768};
// The main window as the program first opens it on a 1024x768 screen: all of the screen.
inline constexpr QSize kSmallScreenMainWindowSize{1024, 768};
// The main window sizes every layout is checked at.
inline constexpr QSize kMainWindowSizes[] = {kFirstMainWindowSize, kSmallScreenMainWindowSize};

// Whether the MDI child frame lies wholly inside the workspace that holds it.
inline bool LiesInsideWorkspace(const QWidget* frame) {
    return frame->parentWidget()->rect().contains(frame->geometry());
}

namespace layout_check {

// A widget Qt made as a part of a control, or one that scrolls inside a scroll area of the window.
inline bool IsInnerPart(const QWidget* control, const QWidget* window) {
    for (const QWidget* holder = control->parentWidget(); holder && holder != window;
         holder = holder->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(holder) || qobject_cast<const QComboBox*>(holder) ||
            qobject_cast<const QAbstractSpinBox*>(holder))
            return true;
    return false;
}

// A pane its splitter has collapsed: hidden as the user would drag it away, not cut.
inline bool IsCollapsedPane(const QWidget* control) {
    return qobject_cast<const QSplitter*>(control->parentWidget()) && control->size().isEmpty();
}

inline QString Describe(const QWidget* control) {
    QString text = control->metaObject()->className();
    text += QStringLiteral(" in ") + control->parentWidget()->metaObject()->className();
    if (!control->objectName().isEmpty()) text += " \"" + control->objectName() + '"';
    if (const QVariant title = control->property("title"); title.isValid() && !title.toString().isEmpty())
        text += " \"" + title.toString() + '"';
    else if (const QVariant label = control->property("text"); label.isValid() && !label.toString().isEmpty())
        text += " \"" + label.toString().left(40) + '"';
    return text;
}

// The least size that shows the whole control: what it needs at least, but never more than what it asks
// for in full (a tab bar that could scroll asks a minimum for its scroll buttons, yet shows all its tabs
// at its full size).
inline QSize LeastSize(const QWidget* control) {
    QSize least = control->minimumSizeHint();
    if (const QSize full = control->sizeHint(); full.isValid()) least = least.boundedTo(full);
    return least.expandedTo(control->minimumSize());
}

// The controls of the page the window shows now that do not fit, one line each.
inline QStringList ClippedOnShownPages(const QWidget* window) {
    // Controls a page makes when it is first shown appear, and layouts settle, through posted events.
    QCoreApplication::processEvents();
    QStringList found;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isWindow() || !control->isVisibleTo(window) || IsInnerPart(control, window) ||
            IsCollapsedPane(control))
            continue;
        const QSize size = control->size();
        const QSize least = LeastSize(control);
        if (size.isEmpty()) {
            found << Describe(control) + " has no size";
        } else if (qobject_cast<const QToolBar*>(control) && size.width() < control->sizeHint().width()) {
            found << QStringLiteral("%1 is %2 wide but its items need %3")
                         .arg(Describe(control))
                         .arg(size.width())
                         .arg(control->sizeHint().width());
        } else if (least.isValid() && (size.width() < least.width() || size.height() < least.height())) {
            found << QStringLiteral("%1 is %2x%3 but needs %4x%5")
                         .arg(Describe(control))
                         .arg(size.width())
                         .arg(size.height())
                         .arg(least.width())
                         .arg(least.height());
        } else if (control->hasHeightForWidth() && size.height() < control->heightForWidth(size.width())) {
            // A text that wraps needs more height the narrower it is.
            found << QStringLiteral("%1 is %2 high but its text needs %3 at its width")
                         .arg(Describe(control))
                         .arg(size.height())
                         .arg(control->heightForWidth(size.width()));
        } else if (!control->parentWidget()->rect().contains(control->geometry())) {
            found << Describe(control) + " lies partly outside its holder";
        }
    }
    return found;
}

}  // namespace layout_check

// One line for each control of the shown window, on any page of its tabs, that has no size, is clipped
// or lies partly outside its holder, joined by "; "; empty when the window shows all its controls.
inline std::string ClippedControls(QWidget* window) {
    using namespace layout_check;
    QStringList found = ClippedOnShownPages(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            for (const QString& line : ClippedOnShownPages(window))
                if (!found.contains(line)) found << tabs->tabText(page) + ": " + line;
        }
        tabs->setCurrentIndex(shown);
    }
    return found.join(QStringLiteral("; ")).toStdString();
}
