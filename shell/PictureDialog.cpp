#include "shell/PictureDialog.h"

#include "shell/AdminApplication.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int kPictureWidth = 288;
constexpr int kPictureHeight = 378;
constexpr int kVersionLabelId = 1352;
constexpr int kBottomRowMargin = 8;

}  // namespace

QImage ProgramPictureCanvas() {
    return QImage(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
}

QImage DrawProgramPicture(QImage canvas) {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(0x1d, 0x3b, 0x6e));
    sky.setColorAt(1, QColor(0x4f, 0x8f, 0xc9));
    painter.fillRect(canvas.rect(), sky);
    // A small tree of actions: the program's subject.
    painter.setPen(QPen(QColor(0xff, 0xff, 0xff, 0xb0), 2));
    painter.setBrush(QColor(0xf2, 0xa9, 0x3b));
    const QRect nodes[] = {{124, 60, 40, 24}, {64, 120, 40, 24}, {184, 120, 40, 24}, {124, 180, 40, 24}};
    painter.drawLine(144, 84, 84, 120);
    painter.drawLine(144, 84, 204, 120);
    painter.drawLine(84, 144, 144, 180);
    for (const QRect& node : nodes) painter.drawRoundedRect(node, 5, 5);
    painter.setPen(Qt::white);
    QFont title(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
    painter.setFont(title);
    painter.drawText(QRect(0, 230, kPictureWidth, 44), Qt::AlignCenter, QStringLiteral("Vessa Editor"));
    QFont subtitle(QStringLiteral("DejaVu Sans"), 11);
    painter.setFont(subtitle);
    painter.drawText(QRect(0, 276, kPictureWidth, 24), Qt::AlignCenter,
                     QStringLiteral("Web application files, built visually"));
    painter.end();
    return canvas;
}

CPictureDialog::CPictureDialog(QWidget* parent, Qt::WindowFlags flags, QImage picture)
    : QDialog(parent, flags),
      picture_(QPixmap::fromImage(picture.isNull() ? DrawProgramPicture(ProgramPictureCanvas())
                                                   : std::move(picture))),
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
