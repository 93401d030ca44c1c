#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>

class QHBoxLayout;
class QLabel;

// The base of the splash window and the About box: the program's picture from the top-left corner of the
// client area, and the version label near the lower left corner, on white. The label stands in a row along
// the bottom, laid out at the font in use, where a subclass adds its buttons.
class CPictureDialog : public QDialog {
  public:
    // picture: the program's picture read already (ProgramPicture); for a null one it is read here.
    explicit CPictureDialog(QWidget* parent, Qt::WindowFlags flags = {}, QImage picture = {});
    QString VersionText() const;
    // Makes the dialog's window-system window, and its backing store, before it shows. Unlike winId(), it
    // leaves the parent's other widgets drawn into their window.
    void CreateWindowAhead() { create(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    QHBoxLayout* BottomRow() const { return bottomRow_; }
    // Frees the picture; the dialog then paints nothing but its controls.
    void ReleasePicture();

  private:
    QPixmap picture_;
    QLabel* version_;
    QHBoxLayout* bottomRow_;
};

// The program's picture, 288 x 378 pixels, read from the one the program holds. Any thread may read it.
QImage ProgramPicture();
