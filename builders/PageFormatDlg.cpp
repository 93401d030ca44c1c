/*
 * Lets the user choose a table's border, colours and spacing from five drop-down lists. The
 * constructor only builds the lists; the first show copies the page format into the dialog's own
 * strings, puts a list's first entry in place of an empty colour or cell size, and selects the
 * matching entries. Accepting runs the other way, from the lists through the strings into the page
 * format. The page format must be set before the first show, because later shows do not load it
 * again.
 */
#include "builders/PageFormatDlg.h"

#include "builders/resources/BuilderIds.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "default" has to stay first: an empty stored colour is shown as the list's first entry.
const QStringList& Colours() {
    static const QStringList colours{"default", "white",  "gray",   "black", "blue",  "fuchsia",
                                     "green",   "lime",   "maroon", "navy",  "olive", "purple",
                                     "red",     "silver", "teal",   "yellow"};
    return colours;
}

// The named entry comes first, then 1 to 8, so Sizes("none") gives nine entries.
QStringList Sizes(const char* first) {
    QStringList sizes{QString::fromUtf8(first)};
    for (int size = 1; size <= 8; ++size) sizes << QString::number(size);
    return sizes;
}

// Selects the first entry that begins with the text, ignoring case; no entry for an empty or unknown text.
void SelectEntry(QComboBox* list, const QString& text) {
    // The first hit ends the loop, so list order decides: "b" selects "black", which stands before
    // "blue". A stored size of "10" begins no entry, and index -1 then clears the selection.
    int found = -1;
    for (int index = 0; index < list->count() && found < 0 && !text.isEmpty(); ++index) {
        if (list->itemText(index).startsWith(text, Qt::CaseInsensitive)) found = index;
    }
    list->setCurrentIndex(found);
}

QString ChosenEntry(const QComboBox* list) {
    // No selection gives an empty text, and accept() stores that text.
    return list->currentIndex() >= 0 ? list->currentText() : QString();
}

// The list's first entry for an empty text.
QString OrFirstEntry(const QString& text, const QComboBox* list) {
    return text.isEmpty() ? list->itemText(0) : text;
}

}  // namespace

CPageFormatDlg::CPageFormatDlg(int32_t editable, QWidget* parent) : QDialog(parent), editable_(editable) {
    const DialogInfo* info = Resources::Instance().Dialog(BuilderIds::IDD_PAGE_FORMAT);
    setWindowTitle(info ? info->caption : QString());
    auto* layout = new QHBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Table Settings"), this);
    auto* grid = new QGridLayout(group);
    const auto addRow = [&](int row, const char* label, int id, const QStringList& entries) {
        auto* caption = new QLabel(QString::fromUtf8(label), group);
        auto* list = new QComboBox(group);
        list->addItems(entries);
        SetControlId(list, id);
        // The buddy link lets the caption's & shortcut move the focus to its list.
        caption->setBuddy(list);
        grid->addWidget(caption, row, 0);
        grid->addWidget(list, row, 1);
        return list;
    };
    borderWidth_ = addRow(0, "Border &width:", 1591, Sizes("none"));
    borderColour_ = addRow(1, "&Border color:", 1592, Colours());
    backgroundColour_ = addRow(2, "Back&ground color:", 1593, Colours());
    cellSpacing_ = addRow(3, "Cell &spacing:", 1594, Sizes("default"));
    cellPadding_ = addRow(4, "Cell &padding:", 1595, Sizes("default"));
    layout->addWidget(group);
    auto* buttons = new QVBoxLayout;
    layout->addLayout(buttons);
    ok_ = AddOkCancelButtons(this, buttons);
}

void CPageFormatDlg::showEvent(QShowEvent* event) {
    // Loading waits for the first show so that the caller can set pageFormat after construction.
    // The flag keeps a later show from replacing the user's choices.
    if (!initialized_) OnInitDialog();
    SayWhenTypingIsCut(this);
    QDialog::showEvent(event);
}

void CPageFormatDlg::OnInitDialog() {
    initialized_ = true;
    if (pageFormat != nullptr) {
        borderColour = OrFirstEntry(pageFormat->borderColour, borderColour_);
        backgroundColour = OrFirstEntry(pageFormat->backgroundColour, backgroundColour_);
        cellPadding = OrFirstEntry(pageFormat->cellPadding, cellPadding_);
        cellSpacing = OrFirstEntry(pageFormat->cellSpacing, cellSpacing_);
        // The stored "0" is shown as "none"; an empty width stays unselected.
        borderWidth =
            pageFormat->border == QLatin1String("0") ? borderWidth_->itemText(0) : pageFormat->border;
    }
    ok_->setEnabled(editable_ != 0);
    // Comes after the substitutions above, since the lists are selected from the dialog's strings.
    // With a null page format, the strings the caller may have set are used as they are.
    LoadLists();
}

void CPageFormatDlg::LoadLists() {
    SelectEntry(borderColour_, borderColour);
    SelectEntry(backgroundColour_, backgroundColour);
    SelectEntry(cellPadding_, cellPadding);
    SelectEntry(cellSpacing_, cellSpacing);
    SelectEntry(borderWidth_, borderWidth);
}

void CPageFormatDlg::StoreLists() {
    borderColour = ChosenEntry(borderColour_);
    backgroundColour = ChosenEntry(backgroundColour_);
    cellPadding = ChosenEntry(cellPadding_);
    cellSpacing = ChosenEntry(cellSpacing_);
    borderWidth = ChosenEntry(borderWidth_);
}

void CPageFormatDlg::accept() {
    // accept() can be called without the OK button, so the disabled button is not enough. A
    // read-only dialog stays open and stores nothing.
    if (editable_ == 0) return;
    StoreLists();
    if (pageFormat != nullptr) {
        pageFormat->borderColour = borderColour;
        pageFormat->backgroundColour = backgroundColour;
        pageFormat->cellPadding = cellPadding;
        pageFormat->cellSpacing = cellSpacing;
        pageFormat->border = borderWidth;
    }
    QDialog::accept();
}
