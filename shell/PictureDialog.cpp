#include "shell/PictureDialog.h"

#include "shell/AdminApplication.h"
#include "shell/resources/pictures/ProgramPicturePixels.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kVersionLabelId = 1352;
constexpr int kBottomRowMargin = 8;

}  // namespace

QImage ProgramPicture() {
    return QImage(reinterpret_cast<const uchar*>(kProgramPicturePixels), kProgramPictureWidth,
                  kProgramPictureHeight, kProgramPictureWidth * int{sizeof(std::uint32_t)}, QImage::Format_RGB32);
}

CPictureDialog::CPictureDialog(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags),
      version_(new QLabel(this)),
      bottomRow_(new QHBoxLayout) {
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    version_->setObjectName(QString::number(kVersionLabelId));
    version_->setText(CAdminApplication::GetFileVersion());
    // White on the picture through the palette: a style sheet would make a style of its own for the label,
    // which every start would pay for with the splash.
    QPalette onPicture = version_->palette();
    onPicture.setColor(QPalette::WindowText, Qt::white);
    version_->setPalette(onPicture);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBottomRowMargin, kBottomRowMargin, kBottomRowMargin, kBottomRowMargin);
    layout->addStretch();
    layout->addLayout(bottomRow_);
    bottomRow_->addWidget(version_, 1);
    setFixedSize(kProgramPictureWidth, kProgramPictureHeight);
}

QString CPictureDialog::VersionText() const {
    return version_->text();
}

void CPictureDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // In the screen's own format the picture is copied into the window's store as it is.
    painter.drawImage(0, 0, ProgramPicture());
}
