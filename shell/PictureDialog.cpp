#include "shell/PictureDialog.h"

#include "platform/XpmImage.h"
#include "shell/AdminApplication.h"
#include "shell/resources/pictures/program_picture.xpm"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kPictureWidth = 288;
constexpr int kPictureHeight = 378;
constexpr int kVersionLabelId = 1352;
constexpr int kBottomRowMargin = 8;

}  // namespace

QImage ProgramPicture() {
    return ReadXpmImage(program_picture_xpm);
}

CPictureDialog::CPictureDialog(QWidget* parent, Qt::WindowFlags flags, QImage picture)
    : QDialog(parent, flags),
      picture_(QPixmap::fromImage(picture.isNull() ? ProgramPicture() : std::move(picture))),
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
    setFixedSize(kPictureWidth, kPictureHeight);
}

QString CPictureDialog::VersionText() const {
    return version_->text();
}

void CPictureDialog::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

void CPictureDialog::ReleasePicture() {
    picture_ = QPixmap();
}
