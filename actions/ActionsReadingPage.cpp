/*
 * Shows the step under way as a text over a progress bar, with a Stop button below. The value
 * comes in one of two ways: FollowStep asks a callback again and again by a timer, while ShowStep
 * takes a value from the caller and stops that timer. Both end in Show.
 */
#include "actions/ActionsReadingPage.h"

#include "actions/resources/ActionIds.h"
#include "platform/Document.h"
#include "platform/Resources.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kPermille = 1000;
constexpr int kFollowMs = 100;

}  // namespace

CActionsReadingPage::CActionsReadingPage(std::function<void()> stop, QWidget* parent)
    : QWidget(parent),
      step_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      stop_(new QPushButton(LoadResourceString(ActionIds::IDS_STOP_OPENING), this)),
      follow_(new QTimer(this)) {
    follow_->setInterval(kFollowMs);
    progress_->setRange(0, kPermille);
    progress_->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(step_);
    layout->addWidget(progress_);
    layout->addWidget(stop_, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(stop_, &QPushButton::clicked, this, std::move(stop));
}

CActionsReadingPage* CActionsReadingPage::ClosingDocumentOnStop(Document& document, QWidget* parent) {
    // The close waits until the button's press is over: the button goes with the window.
    return new CActionsReadingPage(
        [document = QPointer(&document)] {
            // The document is the receiver of the queued call, so Qt drops the call if the
            // document goes first.
            QMetaObject::invokeMethod(
                document, [document] { document->OnCloseDocument(); }, Qt::QueuedConnection);
        },
        parent);
}

void CActionsReadingPage::FollowStep(const QString& text, std::function<int()> permille) {
    // Without this the callback of an earlier step would go on running beside the new one.
    follow_->disconnect();
    connect(follow_, &QTimer::timeout, this, [this, text, permille] { Show(text, permille()); });
    follow_->start();
    // Shown at once, not after the first interval.
    Show(text, permille());
}

void CActionsReadingPage::ShowStep(const QString& text, int permille) {
    follow_->stop();
    Show(text, permille);
}

void CActionsReadingPage::Show(const QString& text, int permille) {
    if (step_->text() != text) step_->setText(text);
    // A step that reports 1200 shows as 1000.
    progress_->setValue(std::clamp(permille, 0, kPermille));
}
