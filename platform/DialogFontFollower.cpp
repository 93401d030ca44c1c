#include "platform/DialogFontFollower.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <algorithm>

bool DialogFontFollower::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FontChange) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isVisible() || due_.contains(dialog)) return false;
    // The dialog hears of its font before its controls have all taken theirs: measure once they have.
    due_.insert(dialog);
    QMetaObject::invokeMethod(
        this,
        [this, open = QPointer<QDialog>(dialog), key = static_cast<QObject*>(dialog)] {
            due_.remove(key);
            if (open != nullptr) Fit(open);
        },
        Qt::QueuedConnection);
    return false;
}

void DialogFontFollower::Fit(QObject* object) {
    auto* dialog = static_cast<QDialog*>(object);
    if (!dialog->isVisible()) return;
    // A hidden page's layouts keep the sizes they measured at the old font until the page shows: measure
    // again.
    for (QLayout* layout : dialog->findChildren<QLayout*>()) layout->invalidate();
    // As much of what the controls ask for as the screen holds; a wrapped text's height at the width taken.
    const QSize room = dialog->screen()->availableGeometry().size();
    const QSize wanted = dialog->sizeHint();
    const int width = std::max(dialog->width(), std::min(wanted.width(), room.width()));
    const QLayout* layout = dialog->layout();
    const int height = layout != nullptr && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                                        : wanted.height();
    dialog->resize(width, std::max(dialog->height(), std::min(height, room.height())));
}
