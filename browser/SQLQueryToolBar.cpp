/*
 * Builds the toolbar from a resource list of command ids. A command id becomes the main frame's
 * shared action for it, while an entry of 0 becomes a label, the Max Matches box or a separator,
 * depending on its position. A control whose slot does not come up stays null, and the accessors
 * then answer with an empty text or false.
 */
#include "browser/SQLQueryToolBar.h"

#include "browser/resources/SQLQueryIds.h"
#include "platform/MdiFrameWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <algorithm>

using namespace SQLQueryIds;

namespace {

// The slots between Set Data Source and the connection commands that hold controls.
constexpr int kLabelSlot = 2;
constexpr int kMaxMatchesLabelSlot = 3;
constexpr int kMaxMatchesSlot = 5;
// The data source's name takes its text's width within these bounds.
constexpr int kMinLabelWidth = 75;
constexpr int kMaxLabelWidth = 320;
constexpr int kMaxMatchesLabelWidth = 73;
constexpr int kMaxMatchesWidth = 45;
// Room on each side of a label's text, so that neighbouring texts never run together.
constexpr int kLabelMargin = 4;
constexpr int kMaxMatchesChoices[] = {1, 10, 25, 50, 100};
// An index into the choices, not a value: 1 starts the box at 10.
constexpr int kDefaultChoice = 1;

}  // namespace

CSQLQueryToolBar::CSQLQueryToolBar(QWidget* parent) : QToolBar(parent) {
    setIconSize(QSize(16, 16));
    italicFont_.setItalic(true);
    const std::vector<ResourceId>* buttons = Resources::Instance().ToolBar(IDR_SQL_QUERY_TOOLBAR);
    MdiFrameWindow* main = MainMdiFrame();
    // Without a resource list the toolbar stays empty.
    for (int slot = 0; buttons != nullptr && slot < int(buttons->size()); ++slot) {
        const ResourceId command = (*buttons)[size_t(slot)];
        // With no main frame there are no actions to share, so even command entries go to AddSlot.
        if (command != 0 && main != nullptr)
            addAction(main->Commands().Action(command));
        else
            AddSlot(slot);
    }
}

void CSQLQueryToolBar::AddSlot(int slot) {
    // Slots count from 0 over the whole list, commands included, so an entry put in front of these
    // positions means changing the slot constants too.
    switch (slot) {
        case kLabelSlot:
            dataSource_ = new QLabel(this);
            dataSource_->setMargin(kLabelMargin);
            addWidget(dataSource_);
            // SetDataSourceLabel does nothing while dataSource_ is null, so the label must be
            // stored before this call.
            SetDataSourceLabel(LoadResourceString(IDS_DATA_SOURCE_NONE));
            return;
        case kMaxMatchesLabelSlot:
            maxMatchesLabel_ = new QLabel(LoadResourceString(IDS_MAX_MATCHES_LABEL), this);
            maxMatchesLabel_->setFont(normalFont_);
            maxMatchesLabel_->setMargin(kLabelMargin);
            maxMatchesLabel_->setMinimumWidth(kMaxMatchesLabelWidth);
            addWidget(maxMatchesLabel_);
            return;
        case kMaxMatchesSlot: {
            maxMatches_ = new QComboBox(this);
            maxMatches_->setFont(normalFont_);
            maxMatches_->setMinimumWidth(kMaxMatchesWidth);
            for (int choice : kMaxMatchesChoices) maxMatches_->addItem(QString::number(choice));
            maxMatches_->setCurrentIndex(kDefaultChoice);
            // The part before the line break is the status bar text, the part after it the
            // tooltip; value gives an empty text for a part that is missing.
            const QStringList tip = LoadResourceString(IDC_MAX_MATCHES).split(QLatin1Char('\n'));
            maxMatches_->setStatusTip(tip.value(0));
            maxMatches_->setToolTip(tip.value(1));
            addWidget(maxMatches_);
            return;
        }
        default:
            addSeparator();
    }
}

void CSQLQueryToolBar::SetDataSourceLabel(const QString& text) {
    if (dataSource_ == nullptr) return;
    // The font is set first because the width below is measured with it.
    dataSource_->setFont(text == LoadResourceString(IDS_DATA_SOURCE_NONE) ? italicFont_ : normalFont_);
    dataSource_->setText(text);
    // Measured as the label lays its text out, so that the whole text shows.
    const int textWidth = dataSource_->fontMetrics().boundingRect(QRect(), Qt::TextSingleLine, text).width() +
                          2 * dataSource_->margin() + 2 * dataSource_->frameWidth();
    // A text 40 wide with margins of 2 * 4 comes to 48 and is widened to 75; one of 400 is held at
    // 320 and shows only in part.
    dataSource_->setFixedWidth(std::clamp(textWidth, kMinLabelWidth, kMaxLabelWidth));
}

QString CSQLQueryToolBar::DataSourceLabel() const {
    return dataSource_ != nullptr ? dataSource_->text() : QString();
}

bool CSQLQueryToolBar::IsLabelItalic() const {
    return dataSource_ != nullptr && dataSource_->font().italic();
}

QString CSQLQueryToolBar::GetMaxMatchesText() const {
    return maxMatches_ != nullptr ? maxMatches_->currentText() : QString();
}
