#pragma once

#include <QObject>
#include <QSet>

// Lets every open dialog follow a font changed while it shows (the desktop's font changed): once its
// controls have taken the new font, the dialog grows to what its controls ask for at that font, as far as
// the screen holds it, so that texts that now need more room, wrapped labels included, are not cut. It never
// shrinks a dialog the user sized. Installed on the application, it serves every dialog, the framework's own
// included.
class DialogFontFollower : public QObject {
  public:
    explicit DialogFontFollower(QObject* parent = nullptr) : QObject(parent) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fit(QObject* dialog);

    QSet<QObject*> due_;  // dialogs with a fit queued
};
