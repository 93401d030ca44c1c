/*
 * Edits a counted loop through five rows of label and control, built from one table and tied to
 * the stored texts by property numbers. LoadAction finds the loop specification in the action item
 * and fills the rows; SaveAction writes them back by the same numbers, and find and replace use
 * these to pick a field. Both loading and saving depend on the specification found by the last
 * LoadAction, and saving does nothing without one. A new direction relabels the step row and
 * reports the document as modified. The row positions are computed in one place, which serves both
 * the layout and the minimum size.
 */
#include "actions/ForLoopActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "controls/SmartEdit.h"
#include "model/SearchEngine.h"
#include "model/specs/LoopSpecifications.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

constexpr ResourceId kForLoopForm = 10018;
constexpr int kDownEntry = 1;
constexpr int32_t kUp = 1;
constexpr int32_t kDown = -1;

// Find and replace address the four texts of the loop by these properties.
namespace loop_property {
constexpr int32_t kCounter = 160;
constexpr int32_t kStart = 161;
constexpr int32_t kEnd = 162;
constexpr int32_t kStep = 163;
}  // namespace loop_property

// A property of 0 marks the row without a text: the constructor gives it the direction list
// instead of a new edit field.
struct LoopField {
    int labelId;
    const char* label;
    int controlId;
    int32_t property;
};
// In the order of the form, from top to bottom.
const LoopField kLoopFields[] = {
    {CForLoopActionWindow::kCounterLabel, "Counter &Variable (local):", CForLoopActionWindow::kCounterEdit,
     loop_property::kCounter},
    {CForLoopActionWindow::kStartLabel, "&Start Value:", CForLoopActionWindow::kStartEdit,
     loop_property::kStart},
    {CForLoopActionWindow::kDirectionLabel, "&Count:", CForLoopActionWindow::kDirectionList, 0},
    {CForLoopActionWindow::kEndLabel, "&To:", CForLoopActionWindow::kEndEdit, loop_property::kEnd},
    {CForLoopActionWindow::kStepLabel, "Incre&ment By:", CForLoopActionWindow::kStepEdit,
     loop_property::kStep},
};

// Both labels of the step row keep the same mnemonic letter, so the keyboard shortcut stays when
// the direction changes.
const char kIncrementLabel[] = "Incre&ment By:";
const char kDecrementLabel[] = "Decre&ment By:";

// The text shown for a stored value that is empty.
const CText& OrDefault(const CText& text, const CText& empty) {
    // The result refers to one of the two arguments, so both must outlive its use.
    return text.IsEmpty() ? empty : text;
}

}  // namespace

CForLoopActionWindow::CForLoopActionWindow(QWidget* parent)
    : CActionWindow(kForLoopForm, parent),
      groupBox_(new QGroupBox(QStringLiteral("Repeat the contained actions for"), this)),
      directionList_(new QComboBox(this)) {
    SetControlId(groupBox_, kGroupBox);
    directionList_->addItems({QStringLiteral("Up"), QStringLiteral("Down")});
    directionList_->resize(directionList_->sizeHint());
    // Connected only after the entries are added: the first entry added to an empty combo box
    // changes the current index, and the handler would then use a step label that does not exist
    // yet.
    connect(directionList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        ShowDirection(index);
        SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    });
    for (int index = 0; index < kFieldCount; ++index) {
        const LoopField& text = kLoopFields[index];
        auto* label = new QLabel(QString::fromLatin1(text.label), this);
        SetControlId(label, text.labelId);
        label->resize(label->sizeHint());
        QWidget* control = directionList_;
        if (text.property != 0) {
            auto* edit = new QLineEdit(this);
            // No pointer is kept here; OnInitialUpdate finds the object again through the edit
            // field.
            new CSmartEdit(edit);
            NotifyChangesOf(edit, this);
            control = edit;
        }
        SetControlId(control, text.controlId);
        label->setBuddy(control);
        fields_[index] = {label, control, text.property};
    }
}

void CForLoopActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({360, 200}, {kUnset, kUnset}, {360, 200});
    CActionWindow::OnInitialUpdate();
    // The direction list was given no CSmartEdit, so the test inside the loop lets such a control
    // pass.
    for (const Field& field : fields_)
        if (CSmartEdit* edit = CSmartEdit::Of(field.control)) edit->RegisterWithFrame();
}

// Index 0 is Up; any other index shows the decrement label. The step row must stay last in
// kLoopFields, because it is reached as the last field.
void CForLoopActionWindow::ShowDirection(int index) {
    fields_.back().label->setText(QString::fromLatin1(index == 0 ? kIncrementLabel : kDecrementLabel));
    fields_.back().label->resize(fields_.back().label->sizeHint());
}

// Returns a pointer into the specification itself, so writing through it changes the action. The
// specification must not be null. The direction row's 0 gives null, which is how the loops of
// LoadAction and SaveAction pass over that row.
CText* CForLoopActionWindow::TextOf(int32_t property) const {
    switch (property) {
        case loop_property::kCounter:
            return &specification_->LoopVariable();
        case loop_property::kStart:
            return &specification_->Start();
        case loop_property::kEnd:
            return &specification_->End();
        case loop_property::kStep:
            return &specification_->Increment();
        default:
            return nullptr;
    }
}

void CForLoopActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    // Null when there is no item or its specification is of another class; a specification of an
    // earlier load is forgotten in either case.
    specification_ =
        GetActionItem() ? dynamic_cast<TForSpecification*>(GetActionItem()->GetSpecification()) : nullptr;
    if (!specification_) return;
    const CText one("1");
    for (const Field& field : fields_) {
        const CText* text = TextOf(field.property);
        if (!text) continue;
        // Only start and step show 1 for an empty stored value; an empty end value is shown empty.
        const bool defaultsToOne =
            field.property == loop_property::kStart || field.property == loop_property::kStep;
        if (field.property == loop_property::kCounter && text->IsEmpty()) continue;
        ShowStoredText(field.control, defaultsToOne ? OrDefault(*text, one) : *text, false);
    }
    // Every sign other than -1, 0 included, is shown as Up.
    const int direction = specification_->GetSign() == kDown ? kDownEntry : 0;
    // Without the blocker, setting the entry would run the list's handler and report a freshly
    // loaded action as modified. The handler's other task, the step label, is therefore done by
    // hand below.
    const QSignalBlocker quiet(directionList_);
    directionList_->setCurrentIndex(direction);
    ShowDirection(direction);
}

int32_t CForLoopActionWindow::SaveAction() {
    if (!specification_) return 0;
    // All controls are checked before the first text is stored, so a form that is being destroyed
    // cannot write only part of the loop.
    for (const Field& field : fields_)
        if (!field.control) return 0;
    for (const Field& field : fields_)
        if (CText* text = TextOf(field.property)) StoreShownText(field.control, *text, false);
    // A stored sign the list shows as it stands stays, whatever its number.
    const bool down = directionList_->currentIndex() == kDownEntry;
    // With a stored sign of 5 and Up in the list both sides are false, so 5 stays. Choosing Down
    // makes them differ and stores -1; going from -1 to Up stores 1.
    if (down != (specification_->GetSign() == kDown)) specification_->SetSign(down ? kDown : kUp);
    return 0;
}

// Returns null when no text field has the property. The test for 0 keeps a match without a
// property from picking the direction list.
const CForLoopActionWindow::Field* CForLoopActionWindow::FieldOf(int32_t property) const {
    for (const Field& field : fields_)
        if (field.property != 0 && field.property == property) return &field;
    return nullptr;
}

bool CForLoopActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    const QWidget* focused = QApplication::focusWidget();
    // The counter field is searched unless another text field has the focus; focus in the
    // direction list or outside the form also leads to the counter.
    const Field* searched = &fields_.front();
    for (const Field& field : fields_)
        if (field.property != 0 && focused == field.control) searched = &field;
    match.SetProperty(searched->property, -1);
    // Position 0 searches the whole field, otherwise the search goes on from the selection in it.
    match.SetMatch(fromStart ? 0
                             : FieldSelectionStart(searched->control,
                                                   StoredPropertyText(specification_, searched->property)),
                   0);
    return true;
}

void CForLoopActionWindow::ShowFoundText(const CActionMatch& match) {
    if (const Field* field = FieldOf(match.GetPropertyId()))
        SelectFoundRange(field->control, match, StoredPropertyText(specification_, field->property));
}

bool CForLoopActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& /*wholeText*/,
                                            const QString& replacement) {
    // The match only picks the field. Its position is not passed on, so the found range has to be
    // selected already, as ShowFoundText does.
    const Field* field = FieldOf(match.GetPropertyId());
    return ReplaceFieldSelection(field != nullptr ? field->control : nullptr, replacement);
}

void CForLoopActionWindow::EnableControls() {
    groupBox_->setEnabled(IsEditable());
    for (const Field& field : fields_) {
        field.label->setEnabled(IsEditable());
        field.control->setEnabled(IsEditable());
    }
}

// Each row's label top, from below the group's title down, and last the bottom of the rows; each row as
// high as its label or its field.
std::array<int, CForLoopActionWindow::kFieldCount + 1> CForLoopActionWindow::RowTops() const {
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    std::array<int, kFieldCount + 1> tops{};
    // In the normal font, with a group title no higher than 22, the first label is at 9 + 22 = 31.
    // With labels 13 high and fields 21 high a row takes max(13 + 10, 21 + 4) = 25, so the tops
    // are 31, 56, 81, 106 and 131, and the rows end at 156.
    tops[0] = margin + std::max(large ? 27 : 22, groupBox_->contentsRect().top());
    for (int index = 0; index < kFieldCount; ++index) {
        const Field& field = fields_[size_t(index)];
        // Each field starts a little above its label and keeps a gap to the next.
        tops[size_t(index) + 1] =
            tops[size_t(index)] + std::max(field.label->height() + (large ? 12 : 10), FieldHeight(field) + 4);
    }
    return tops;
}

// The fixed height is a lower bound; a style whose controls need more gets it. The control must
// still exist.
int CForLoopActionWindow::FieldHeight(const Field& field) {
    return std::max(IsLargeFontMode() ? 26 : 21, field.control->sizeHint().height());
}

QSize CForLoopActionWindow::minimumSizeHint() const {
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    int width = 0;
    for (const Field& field : fields_)
        width = std::max(width, field.label->width() + gap + field.control->minimumSizeHint().width());
    // Continuing the figures of RowTops, the last row starts at 131 and the height becomes 131 - 2
    // + 21 + 9 = 159, unless the base class asks for more. The 2 is the distance a field sits
    // above its label.
    const int lastTop = RowTops()[kFieldCount - 1];
    return QSize(width + 4 * margin, lastTop - 2 + FieldHeight(fields_.back()) + margin)
        .expandedTo(CActionWindow::minimumSizeHint());
}

void CForLoopActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    const QRect client = rect();
    groupBox_->setGeometry(client.left() + margin, client.top() + margin, client.width() - 2 * margin,
                           client.height() - 2 * margin);
    const auto tops = RowTops();
    for (size_t index = 0; index < fields_.size(); ++index) {
        const Field& field = fields_[index];
        field.label->move(groupBox_->x() + margin, client.top() + tops[index]);
        // QRect::right() is the last column inside the rectangle, so 1 is added to get the first
        // free one.
        const int left = field.label->geometry().right() + 1 + gap;
        const bool edit = field.property != 0;
        // Edit fields stretch to two margins from the window's edge, one outside the group and one
        // inside; the list keeps its own width. In a client 360 wide with margin 9, a field
        // starting at 150 gets 360 - 18 - 150 = 192.
        field.control->setGeometry(
            left, field.label->y() - 2,
            edit ? client.right() + 1 - 2 * margin - left : field.control->sizeHint().width(),
            FieldHeight(field));
    }
}
