#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

// The base of the splash window and the About box: the program's picture from the top-left corner of the
// client area, and the version label near the lower left corner, on white.
class CPictureDialog : public QDialog {
  public:
    explicit CPictureDialog(QWidget* parent, Qt::WindowFlags flags = {});
    QString VersionText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Frees the picture; the dialog then paints nothing but its controls.
    void ReleasePicture();

  private:
    QPixmap picture_;
    QLabel* version_;
};

// The program's picture, 288 x 378 pixels.
QPixmap ProgramPicture();
