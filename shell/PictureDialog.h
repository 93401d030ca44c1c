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
    // picture: the program's picture drawn already (DrawProgramPicture); a null one is drawn here.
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

// An image of the program's picture's size, with the screen's resolution, to draw the picture into. Made on
// the UI thread: it asks the screen.
QImage ProgramPictureCanvas();
// Draws the program's picture, 288 x 378 pixels, into canvas. Any thread may draw it.
QImage DrawProgramPicture(QImage canvas);
