#pragma once

#include <QDialog>
#include <QImage>

class QHBoxLayout;
class QLabel;

// The base of the splash window and the About box: the program's picture from the top-left corner of the
// client area, and the version label near the lower left corner, on white. The label stands in a row along
// the bottom, laid out at the font in use, where a subclass adds its buttons.
class CPictureDialog : public QDialog {
  public:
    explicit CPictureDialog(QWidget* parent, Qt::WindowFlags flags = {});
    QString VersionText() const;
    // Makes the dialog's window-system window, and its backing store, before it shows. Unlike winId(), it
    // leaves the parent's other widgets drawn into their window.
    void CreateWindowAhead() { create(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    QHBoxLayout* BottomRow() const { return bottomRow_; }

  private:
    QLabel* version_;
    QHBoxLayout* bottomRow_;
};

// The program's picture, 288 x 378 pixels: an image over the pixels the program holds, nothing decoded or
// copied. Any thread may read it.
QImage ProgramPicture();
