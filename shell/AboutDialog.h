#pragma once

#include "shell/PictureDialog.h"

// The About box: the program's picture and its version, closed with OK.
class CAboutDlg : public CPictureDialog {
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
