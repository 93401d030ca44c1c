/*
 * Builds and runs the form that edits one file action: reading, writing or deleting a file. A
 * table describes the controls; the constructor makes them from it, and later passes walk the same
 * table to show, enable, measure and label them for the chosen operation. LoadAction copies a
 * specification into the controls and SaveAction copies them back, while a flag held during
 * loading keeps those changes from being reported as edits. A read range is stored as one short
 * text, which an encoder and a decoder turn into separate fields. The find methods use the same
 * decoding to map positions in stored text to the field showing them.
 */
#include "actions/FileActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/EditorTextFields.h"
#include "controls/SmartEdit.h"
#include "foundation/Text.h"
#include "model/SearchEngine.h"
#include "model/specs/FileSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr ResourceId kFileForm = 423;
// Stored as the file name when a write goes to the temporary file. LoadAction compares the stored
// name with it to choose the combo box entry, so the tag itself does not appear in the Write
// field.
const char kTemporaryFileName[] = "<@TMPFILENAME>";
const char kTemporaryFileItem[] = "Temporary File";
// Shown in the "through" field in place of the stored "$". EncodeRange turns it back, in whatever
// case it was typed.
const char kEndOfFileItem[] = "EOF";
// LoadAction shows this type, and the creator below, when the specification holds an empty one.
const char kDefaultType[] = "TEXT";
const char kDefaultCreator[] = "R*ch";
constexpr int kNameLimit = 256;
// Image codes of the operations for the action tree.
constexpr int32_t kOperationImageCodes[] = {422, 33074, 33076};

// Decides which widget MakeControl builds. SetLabelBuddies also uses it to tell controls that can
// take a label's mnemonic from labels, groups and lines.
enum Kind { kLabel, kGroup, kLine, kEdit, kMultiLineEdit, kList, kCombo, kRadio };
// Each bit is 1 shifted by the value of an Operation: kRead gives 1, kWrite 2 and kDelete 4.
// UpdateVisibility computes the mask that way, so the two enums must keep the same order.
enum Visible { R = 1, W = 2, D = 4, All = R | W | D };

// The text depends on the kind: a caption for labels, groups and radio buttons, entries separated
// by line breaks for a list, the first entry for a combo box. Edits and lines do not use it.
struct ControlSpec {
    int id;
    Kind kind;
    const char* text;
    int visible;
};

// In the order they are made; group boxes come before what they hold so that they stay beneath it.
const ControlSpec kControls[] = {
    {1502, kLabel, "File &Operation:", All},
    {CFileActionWindow::kOperationList, kList, "Read\nWrite\nDelete", All},
    {1505, kLabel, "Fil&e:", All},
    {CFileActionWindow::kFileEdit, kEdit, "", R | D},
    {CFileActionWindow::kWriteFileCombo, kCombo, kTemporaryFileItem, W},
    {1638, kLine, "", All},
    {CFileActionWindow::kReadGroup, kGroup, "Read", R},
    {CFileActionWindow::kEntireFileButton, kRadio, "E&ntire file", R},
    {CFileActionWindow::kFirstButton, kRadio, "Fir&st", R},
    {CFileActionWindow::kFirstCountEdit, kEdit, "", R},
    {1515, kLabel, "bytes of the file", R},
    {CFileActionWindow::kLastButton, kRadio, "&Last", R},
    {CFileActionWindow::kLastCountEdit, kEdit, "", R},
    {1516, kLabel, "bytes of the file", R},
    {CFileActionWindow::kBytesButton, kRadio, "&Bytes", R},
    {CFileActionWindow::kFromEdit, kEdit, "", R},
    {1517, kLabel, "throu&gh", R},
    {CFileActionWindow::kThroughCombo, kCombo, kEndOfFileItem, R},
    {1518, kLabel, "of file", R},
    {1535, kLabel, "Store data in local &variable:", R},
    {CFileActionWindow::kStoreVariableEdit, kEdit, "", R},
    {1520, kLabel, "Data to wr&ite:", W},
    {CFileActionWindow::kDataEdit, kMultiLineEdit, "", W},
    {1525, kGroup, "If file exists", W},
    {CFileActionWindow::kAppendButton, kRadio, "A&ppend to it", W},
    {CFileActionWindow::kOverwriteButton, kRadio, "Ove&rwrite it", W},
    {CFileActionWindow::kErrorButton, kRadio, "&Generate an error", W},
    {1532, kGroup, "File Attributes", W},
    {1534, kLabel, "Used by Mac OS servers only.", W},
    {1526, kLabel, "&Type:", W},
    {CFileActionWindow::kTypeEdit, kEdit, "", W},
    {1528, kLabel, "&Creator:", W},
    {CFileActionWindow::kCreatorEdit, kEdit, "", W},
    {1533, kLabel, "Store file name in local &variable:", W},
    {CFileActionWindow::kFileNameVariableEdit, kEdit, "", W},
};

// The edits of the find properties.
const struct {
    // LoadAction does not use this table; it serves the search. kAccess is listed with the data
    // edit alone, because a read range is spread over several edits and PartShowing handles it
    // separately.
    int32_t property;
    int editId;
} kPropertyEdits[] = {
    {file_property::kFileName, CFileActionWindow::kFileEdit},
    {file_property::kAccess, CFileActionWindow::kDataEdit},
    {file_property::kMacType, CFileActionWindow::kTypeEdit},
    {file_property::kMacCreator, CFileActionWindow::kCreatorEdit},
    {file_property::kStoreVariable, CFileActionWindow::kStoreVariableEdit},
    {file_property::kFileNameVariable, CFileActionWindow::kFileNameVariableEdit},
};

// The callers cast controls back to concrete types by id, so a changed kind in the table needs
// matching casts elsewhere. The CSmartEdit objects are not kept here; OnInitialUpdate finds them
// again through the widget.
QWidget* MakeControl(QWidget* parent, const ControlSpec& spec) {
    const QString text = QString::fromLatin1(spec.text);
    switch (spec.kind) {
        case kLabel:
            return new QLabel(text, parent);
        case kGroup:
            return new QGroupBox(text, parent);
        case kLine: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
        case kEdit: {
            auto* edit = new QLineEdit(parent);
            new CSmartEdit(edit);
            return edit;
        }
        case kMultiLineEdit: {
            auto* edit = new QPlainTextEdit(parent);
            (new CSmartEdit(edit))->tabKey = 1;
            return edit;
        }
        case kList: {
            auto* list = new QComboBox(parent);
            // The index of an entry serves as the Operation value, so the order of the text in the
            // table must follow that enum.
            list->addItems(text.split('\n'));
            return list;
        }
        case kCombo: {
            auto* combo = new CSmartComboBox(parent);
            combo->setEditable(true);
            // Without this, pressing Enter on typed text would add it to the list. The entry at
            // index 0 has to stay the fixed one, since IsTemporaryFileChosen tests for that index.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItem(text);
            combo->SubclassEditField();
            return combo;
        }
        case kRadio:
            return new QRadioButton(text, parent);
    }
    // Reached only by a kind that has no case above. The constructor uses the result at once, so
    // each new kind needs its own case.
    return nullptr;
}

// Numbers the buttons from 0 in the order given, and these numbers become the group's ids. For the
// range group kLastButton comes third and gets 2, which is kLastBytes, so the lists passed in must
// follow the Range and IfExists enums.
QButtonGroup* MakeButtonGroup(QWidget* window, std::initializer_list<int> ids) {
    auto* group = new QButtonGroup(window);
    int index = 0;
    for (int id : ids) group->addButton(static_cast<QRadioButton*>(FindControl(window, id)), index++);
    return group;
}

// The field a text goes into: an edit, or the edit field of a combo box.
QWidget* TextField(QWidget* control) {
    // A combo box that is not editable, such as the operation list, has no line edit and gives
    // null here.
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->lineEdit();
    return control;
}

}  // namespace

// Makes the controls first, then looks them up by id, sets the starting choices and only then
// connects the signals, so that the starting choices are not reported as changes.
CFileActionWindow::CFileActionWindow(QWidget* parent) : CActionWindow(kFileForm, parent) {
    for (const ControlSpec& spec : kControls) {
        QWidget* control = MakeControl(this, spec);
        // Control() finds widgets by this id, so it must be set before the lookups that follow the
        // loop.
        SetControlId(control, spec.id);
        // No Qt layout manages these widgets. LayoutControls works from their current sizes, and
        // this gives each one its natural size to begin with.
        control->resize(control->sizeHint());
    }
    operationList_ = static_cast<QComboBox*>(Control(kOperationList));
    writeFileCombo_ = static_cast<QComboBox*>(Control(kWriteFileCombo));
    throughCombo_ = static_cast<QComboBox*>(Control(kThroughCombo));
    rangeGroup_ = MakeButtonGroup(this, {kEntireFileButton, kFirstButton, kLastButton, kBytesButton});
    ifExistsGroup_ = MakeButtonGroup(this, {kAppendButton, kOverwriteButton, kErrorButton});
    // With one button checked in each group, checkedId() gives a real choice even before an action
    // is loaded.
    rangeGroup_->button(kEntireFile)->setChecked(true);
    ifExistsGroup_->button(kAppend)->setChecked(true);
    for (int id : {kFileEdit, kStoreVariableEdit, kFileNameVariableEdit})
        LimitTyping(static_cast<QLineEdit*>(Control(id)), kNameLimit);

    // Used where a choice also alters which controls are shown or enabled: the operation, and the
    // range, whose count edits follow the checked button.
    auto visibilityChange = [this] {
        UpdateVisibility();
        Changed();
    };
    connect(operationList_, &QComboBox::currentIndexChanged, this, visibilityChange);
    connect(rangeGroup_, &QButtonGroup::idClicked, this, visibilityChange);
    // idClicked comes from a click and not from setChecked, so loading an action does not trigger
    // it; LoadAction therefore calls UpdateVisibility itself.
    connect(ifExistsGroup_, &QButtonGroup::idClicked, this, [this] { Changed(); });
    for (int id : {kFirstCountEdit, kLastCountEdit, kFromEdit, kStoreVariableEdit, kTypeEdit, kCreatorEdit,
                   kFileNameVariableEdit})
        connect(static_cast<QLineEdit*>(Control(id)), &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(static_cast<QPlainTextEdit*>(Control(kDataEdit)), &QPlainTextEdit::textChanged, this,
            [this] { Changed(); });
    connect(throughCombo_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    // Typing in the editable combo box can change its text without changing its index, so both
    // signals are needed to notice every edit.
    connect(throughCombo_, &QComboBox::editTextChanged, this, [this] { Changed(); });
    connect(writeFileCombo_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(static_cast<QLineEdit*>(Control(kFileEdit)), &QLineEdit::textChanged, this,
            [this](const QString& text) { MirrorFileName(kFileEdit, text); });
    // textEdited is sent for typing but not for text set by code. Picking the temporary file entry
    // therefore does not copy its caption into the file edit as if it were a file name.
    connect(writeFileCombo_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { MirrorFileName(kWriteFileCombo, text); });
    // Key presses can arrive at the combo box or at the line edit inside it, so both are watched.
    writeFileCombo_->installEventFilter(this);
    writeFileCombo_->lineEdit()->installEventFilter(this);
}

CFileActionWindow::~CFileActionWindow() = default;

// Searches by id on each call. The casts at the call sites are unchecked and rely on the kind that
// the table gives the id.
QWidget* CFileActionWindow::Control(int id) const {
    return FindControl(this, id);
}

// An empty selection counts as kRead, which keeps the result usable as a shift count and as an
// index into the image codes.
int CFileActionWindow::CurrentOperation() const {
    return operationList_->currentIndex() < 0 ? kRead : operationList_->currentIndex();
}

// Both tests are needed. Typing over the entry can leave the index at 0 while the text has become
// a real file name, and the text comparison catches that.
bool CFileActionWindow::IsTemporaryFileChosen() const {
    return writeFileCombo_->currentIndex() == 0 &&
           writeFileCombo_->currentText() == writeFileCombo_->itemText(0);
}

// Tells the parents that the document is modified, unless LoadAction is filling the controls.
void CFileActionWindow::Changed() {
    if (!loading_) SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

// Keeps the file edit and the Write combo box showing the same name, so that "a.txt" typed under
// Read is still there after switching to Write.
void CFileActionWindow::MirrorFileName(int fromId, const QString& text) {
    Changed();
    // Only the visible field is a source. A change in the hidden one must not overwrite what the
    // user sees, and during loading LoadAction fills both fields itself.
    if (loading_ || Control(fromId)->isHidden()) return;
    // Setting the edit would otherwise emit textChanged and come back into this method; the combo
    // box would likewise announce a second change for the same keystroke.
    const QSignalBlocker quietEdit(Control(kFileEdit));
    const QSignalBlocker quietCombo(writeFileCombo_.data());
    if (fromId == kFileEdit)
        writeFileCombo_->setEditText(text);
    else
        static_cast<QLineEdit*>(Control(kFileEdit))->setText(text);
}

// The focus widget may be the combo box itself or its inner line edit, and either counts.
bool CFileActionWindow::FileComboHasFocus() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused && (focused == writeFileCombo_ || focused == writeFileCombo_->lineEdit());
}

bool CFileActionWindow::eventFilter(QObject* watched, QEvent* event) {
    // The arrows would replace a typed file name by the temporary file.
    if (event->type() == QEvent::KeyPress && writeFileCombo_ && FileComboHasFocus()) {
        // Returning true swallows the key before the combo box can step to its entry. The other
        // keys go on to the base class.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) return true;
    }
    return CActionWindow::eventFilter(watched, event);
}

// Must run after the controls exist. It ends with a layout and a visibility pass, so the form is
// arranged before any action is loaded.
void CFileActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({386, 317}, {kUnset, kUnset}, {386, 317});
    CActionWindow::OnInitialUpdate();
    {
        // The handler of the operation list would report a modification although the user has
        // changed nothing. Its other task, updating visibility, is done at the end of this method.
        const QSignalBlocker quiet(operationList_);
        operationList_->setCurrentIndex(kRead);
    }
    for (const ControlSpec& spec : kControls)
        if (CSmartEdit* edit = CSmartEdit::Of(TextField(Control(spec.id)))) edit->RegisterWithFrame();
    LayoutControls();
    UpdateVisibility();
}

// Brings visibility, label mnemonics and the enabled state of the range fields in line with the
// current choices. It reads them from the controls, so it can be called at any time after
// construction.
void CFileActionWindow::UpdateVisibility() {
    // For kWrite this is 1 << 1 = 2, the W bit, so a control marked R | D (5) is hidden and one
    // marked All (7) is shown.
    const int visibleFlag = 1 << CurrentOperation();
    for (const ControlSpec& spec : kControls) Control(spec.id)->setVisible((spec.visible & visibleFlag) != 0);
    SetLabelBuddies(visibleFlag);
    const int range = rangeGroup_->checkedId();
    const bool editable = IsEditable();
    // A count can be edited only while its own range is chosen. The entire file leaves all four of
    // these fields disabled.
    Control(kFirstCountEdit)->setEnabled(editable && range == kFirstBytes);
    Control(kLastCountEdit)->setEnabled(editable && range == kLastBytes);
    Control(kFromEdit)->setEnabled(editable && range == kBytesThrough);
    throughCombo_->setEnabled(editable && range == kBytesThrough);
}

// A label's mnemonic goes to the first control after it that the operation shows; without a buddy a label
// would show its "&" as it stands.
void CFileActionWindow::SetLabelBuddies(int visibleFlag) {
    const auto end = std::end(kControls);
    for (auto label = std::begin(kControls); label != end; ++label) {
        if (label->kind != kLabel || std::strchr(label->text, '&') == nullptr) continue;
        // The search runs forward through the table, so a label must stand before its field. For
        // "Fil&e:" a read or a delete finds kFileEdit, while a write skips that and finds
        // kWriteFileCombo.
        const auto buddy = std::find_if(label + 1, end, [visibleFlag](const ControlSpec& spec) {
            return spec.kind != kLabel && spec.kind != kGroup && spec.kind != kLine &&
                   (spec.visible & visibleFlag) != 0;
        });
        // A label with no suitable control after it, such as "Data to wr&ite:" under Read, keeps
        // the buddy it had.
        if (buddy != end) static_cast<QLabel*>(Control(label->id))->setBuddy(Control(buddy->id));
    }
}

// The loop enables everything alike, so UpdateVisibility has to come after it to disable again the
// count fields of the ranges not chosen.
void CFileActionWindow::EnableControls() {
    for (const ControlSpec& spec : kControls) Control(spec.id)->setEnabled(IsEditable());
    UpdateVisibility();
}

void CFileActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    LayoutControls();
}

// Places each control relative to one placed before it, so the order of the calls matters: moving
// a control later does not move those already placed from it. Hidden controls are laid out too,
// and the Read and Write parts share the same area under the file field. An operation can thus be
// switched without a new layout.
void CFileActionWindow::LayoutControls() {
    auto at = [this](int id) { return Control(id); };
    const int margin = IsLargeFontMode() ? 11 : 9;
    at(1502)->move(margin, margin);
    LayoutRightOf(this, at(1502), at(kOperationList), nullptr, 0, 0, 0);
    // The line and the groups go below the taller of a label and its field.
    LayoutBelow(this, at(kOperationList), at(1638), nullptr, kLayoutFromParentLeft | kLayoutToParentRight, 2,
                0);
    LayoutBelow(this, at(1638), at(1505), nullptr, kLayoutFromParentLeft | kLayoutIndent, 0, 0);
    LayoutRightOf(this, at(1505), at(kFileEdit), nullptr, kLayoutStretchRight, 0, 0);
    // The same place as the file edit. UpdateVisibility shows one of the two.
    LayoutRightOf(this, at(1505), at(kWriteFileCombo), nullptr, kLayoutStretchRight, 0, 0);
    // Read; the groups start at the margin, left of the indented file label.
    LayoutBelow(this, at(kFileEdit), at(kReadGroup), nullptr, kLayoutStretchRight, 0, 0);
    // LayoutBelow has put the group relative to the file edit; it is moved left to the margin and
    // then resized so that it ends one margin short of the right edge.
    at(kReadGroup)->move(margin, at(kReadGroup)->y());
    at(kReadGroup)->resize(width() - 2 * margin, at(kReadGroup)->height());
    LayoutInsideFrame(this, at(kReadGroup), at(kEntireFileButton), nullptr, 0, 0, 0);
    LayoutBelow(this, at(kEntireFileButton), at(kFirstButton), nullptr, 0, 0, 0);
    LayoutBelow(this, at(kFirstButton), at(kLastButton), nullptr, 0, 0, 0);
    LayoutBelow(this, at(kLastButton), at(kBytesButton), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(kFirstButton), at(kFirstCountEdit), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(kFirstCountEdit), at(1515), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(kLastButton), at(kLastCountEdit), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(kLastCountEdit), at(1516), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(kBytesButton), at(kFromEdit), nullptr, 0, 0, 0);
    LayoutBelow(this, at(kFromEdit), at(1517), nullptr, 0, 0, 0);
    LayoutBelow(this, at(1517), at(kThroughCombo), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(kThroughCombo), at(1518), nullptr, 0, 0, 0);
    // The group's height depends on its contents, so this follows their placement; the controls
    // below the group are placed after it for the same reason.
    EncloseBelow(at(kReadGroup), {at(kThroughCombo), at(1518)}, margin);
    LayoutBelow(this, at(kReadGroup), at(1535), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(1535), at(kStoreVariableEdit), nullptr, kLayoutStretchRight, 0, 0);
    // Write
    at(1520)->move(margin, at(kFileEdit)->geometry().bottom() + 1 + margin);
    LayoutBelow(this, at(1520), at(kDataEdit), nullptr, kLayoutStretchRight, ScaledToFont(80, Qt::Vertical),
                0);
    // The group is made as wide as its widest button plus a margin on each side, since the
    // captions differ in length.
    int buttonsWidth = 0;
    for (int id : {kAppendButton, kOverwriteButton, kErrorButton})
        buttonsWidth = std::max(buttonsWidth, at(id)->width());
    LayoutBelow(this, at(kDataEdit), at(1525), nullptr, 0, 0, buttonsWidth + 2 * margin);
    LayoutInsideFrame(this, at(1525), at(kAppendButton), nullptr, 0, 0, 0);
    LayoutBelow(this, at(kAppendButton), at(kOverwriteButton), nullptr, 0, 0, 0);
    LayoutBelow(this, at(kOverwriteButton), at(kErrorButton), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(1525), at(1532), nullptr, kLayoutStretchRight, 0, 0);
    LayoutInsideFrame(this, at(1532), at(1534), nullptr, 0, 0, 0);
    LayoutBelow(this, at(1534), at(1526), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(1526), at(kTypeEdit), nullptr, kLayoutStretchRight | kLayoutDoubleMargin, 0, 0);
    LayoutBelow(this, at(1526), at(1528), nullptr, kLayoutExtraTop, 0, 0);
    LayoutRightOf(this, at(1528), at(kCreatorEdit), nullptr, kLayoutStretchRight | kLayoutDoubleMargin, 0, 0);
    // Both groups as high as the taller one's controls.
    const int groupsBottom =
        std::max({at(kErrorButton)->geometry().bottom(), at(kTypeEdit)->geometry().bottom(),
                  at(kCreatorEdit)->geometry().bottom(), at(1528)->geometry().bottom()}) +
        1 + margin;
    for (int id : {1525, 1532}) at(id)->resize(at(id)->width(), groupsBottom - at(id)->y());
    LayoutBelow(this, at(1525), at(1533), nullptr, 0, 0, 0);
    LayoutRightOf(this, at(1533), at(kFileNameVariableEdit), nullptr, kLayoutStretchRight, 0, 0);
    // minimumSizeHint is computed from the positions just set, so whatever manages this window has
    // to ask for it again.
    updateGeometry();
}

// The group grows down to a margin below the lowest of the controls drawn in it.
void CFileActionWindow::EncloseBelow(QWidget* group, std::initializer_list<const QWidget*> lowest,
                                     int margin) {
    // The group and its controls are all children of the window, so their coordinates can be
    // compared directly. QRect::bottom() is the last row inside a rectangle, hence the + 1. With a
    // group at 60, a lowest bottom of 199 and a margin of 9, the height becomes 200 + 9 - 60 =
    // 149.
    int bottom = group->y();
    for (const QWidget* control : lowest) bottom = std::max(bottom, control->geometry().bottom() + 1);
    group->resize(group->width(), bottom + margin - group->y());
}

// What the controls of the operation shown need: each below the one above it, the stretched ones at least
// as wide as their content needs.
QSize CFileActionWindow::minimumSizeHint() const {
    // Controls whose width follows the window. Their present width says nothing about the least
    // they need.
    static constexpr int kStretched[] = {kFileEdit,          kWriteFileCombo, kReadGroup,
                                         kStoreVariableEdit, kDataEdit,       1532,
                                         kTypeEdit,          kCreatorEdit,    kFileNameVariableEdit};
    const int margin = IsLargeFontMode() ? 11 : 9;
    QSize least = CActionWindow::minimumSizeHint();
    for (const ControlSpec& spec : kControls) {
        const QWidget* control = Control(spec.id);
        // isHidden() tells whether a control was hidden explicitly, so this also works before the
        // window is on screen. The line spans the window, and counting its right edge would keep
        // the minimum at the present width.
        if (control->isHidden() || spec.id == 1638) continue;
        const bool stretched =
            std::find(std::begin(kStretched), std::end(kStretched), spec.id) != std::end(kStretched);
        // A widget without a minimum hint reports -1, which the maximum turns into 0. Controls of
        // fixed width count with their actual right edge.
        const int right = stretched ? control->x() + std::max(control->minimumSizeHint().width(), 0)
                                    : control->geometry().right() + 1;
        least = least.expandedTo({right + 2 * margin, control->geometry().bottom() + 1 + margin});
    }
    return least;
}

// Builds the stored form of a range. The first 100 bytes give "%0.100", the last 50 "%$.-50",
// bytes 10 through 20 "%10.20", and 10 through EOF "%10.$". The counts go in as typed, without any
// check that they are numbers.
QString CFileActionWindow::EncodeRange(const RangeFields& fields) {
    switch (fields.range) {
        case kEntireFile:
            return QStringLiteral("%0.$");
        case kFirstBytes:
            return QStringLiteral("%0.") + fields.first;
        case kLastBytes:
            return QStringLiteral("%$.-") + fields.last;
        case kBytesThrough: {
            const bool toEnd =
                fields.through.compare(QLatin1String(kEndOfFileItem), Qt::CaseInsensitive) == 0;
            return QStringLiteral("%") + fields.from + QStringLiteral(".") +
                   (toEnd ? QStringLiteral("$") : fields.through);
        }
        // For a range outside the enum, such as the -1 of a group with no button checked, the text
        // is empty, and DecodeRange reads that as the entire file.
        default:
            return QString();
    }
}

namespace {

// Where the fields of a stored read range stand in it, in the text's units: the range it reads and the
// [begin, end) of each count it holds. An end of file is stored as "$" and shown as EOF, as no part of it.
struct RangeLayout {
    // Half open, and empty by default, so a count that the range does not use yields an empty
    // text.
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    int range = CFileActionWindow::kEntireFile;
    Span first, last, from, through;
    bool throughEndOfFile = false;
};

// A template so that the same parsing serves a QString, for filling the fields, and the stored
// bytes, for the search, with offsets in the units of each. "%10.20" has its dot at 3, so the
// start is [1, 3) and the end [4, 6), which makes it kBytesThrough with 10 and 20. The first
// character is skipped without being tested.
template <typename Text>
RangeLayout LayoutOfRange(const Text& text) {
    RangeLayout layout;
    if (text.isEmpty()) return layout;
    const qsizetype size = text.size();
    const qsizetype dot = text.indexOf('.', 1);
    // Without a dot the start takes the rest of the text and the end is empty.
    const RangeLayout::Span start{1, dot < 0 ? size : dot};
    const RangeLayout::Span end{dot < 0 ? size : dot + 1, size};
    // The bounds are checked before the character is read, so a text that stops early, such as a
    // lone "%", is not read past its end.
    const auto startsWith = [&text, size](const RangeLayout::Span& span, char c) {
        return span.begin < size && span.begin < span.end && text[span.begin] == c;
    };
    if (startsWith(start, '0')) {
        layout.range = startsWith(end, '$') ? CFileActionWindow::kEntireFile : CFileActionWindow::kFirstBytes;
        if (layout.range == CFileActionWindow::kFirstBytes) layout.first = end;
    } else if (startsWith(start, '$')) {
        layout.range = CFileActionWindow::kLastBytes;
        // Skips the "-" before the count: in "%$.-50" the end starts at 3 and the count is [4, 6).
        // The minimum covers a text that stops early, such as "%$", where 3 is cut back to the
        // size, 2.
        layout.last = {std::min(end.begin + 1, size), size};
    } else {
        layout.range = CFileActionWindow::kBytesThrough;
        layout.from = start;
        layout.throughEndOfFile = startsWith(end, '$');
        if (!layout.throughEndOfFile) layout.through = end;
    }
    return layout;
}

}  // namespace

// The reverse of EncodeRange for texts that it wrote in one of its usual forms: "%$.-50" gives
// kLastBytes with last "50". Fields that the range does not use come out empty.
CFileActionWindow::RangeFields CFileActionWindow::DecodeRange(const QString& text) {
    const RangeLayout layout = LayoutOfRange(text);
    const auto part = [&text](const RangeLayout::Span& span) {
        return text.mid(span.begin, span.end - span.begin);
    };
    RangeFields fields;
    fields.range = layout.range;
    fields.first = part(layout.first);
    fields.last = part(layout.last);
    fields.from = part(layout.from);
    fields.through = layout.throughEndOfFile ? QString::fromLatin1(kEndOfFileItem) : part(layout.through);
    return fields;
}

// Fills the form from the item's specification. If that is of another type, the controls stay as
// they are and SaveAction stores nothing. The specification is only pointed to here; this class
// does not delete it.
void CFileActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    specification_ = GetActionItem()
                         ? dynamic_cast<TFileQuerySpecification*>(GetActionItem()->GetSpecification())
                         : nullptr;
    if (!specification_) return;
    // Keeps Changed() and MirrorFileName quiet until the end of the method. A return added in
    // between would have to reset it, or later edits would go unreported.
    loading_ = true;
    int operation = kRead;
    // The form splits a write into the operation and the choice for an existing file, while the
    // specification has one mode for each combination. A mode without a case here loads as Read.
    switch (specification_->mode) {
        case file_mode::kAppend:
            operation = kWrite;
            ifExistsGroup_->button(kAppend)->setChecked(true);
            break;
        case file_mode::kWrite:
            operation = kWrite;
            ifExistsGroup_->button(kOverwrite)->setChecked(true);
            break;
        case file_mode::kWriteNew:
            operation = kWrite;
            ifExistsGroup_->button(kError)->setChecked(true);
            break;
        case file_mode::kDelete:
            operation = kDelete;
            break;
        default:
            break;
    }
    operationList_->setCurrentIndex(operation);
    // Read and Delete show the stored name as it stands, the temporary file's tag included.
    ShowStoredText(Control(kFileEdit), specification_->fileName, false);
    if (specification_->fileName.EqualCase(CText(kTemporaryFileName), true)) {
        writeFileCombo_->setCurrentIndex(0);
    } else {
        // Clearing the index first makes IsTemporaryFileChosen false, so the name shown next is
        // stored as an ordinary file name.
        writeFileCombo_->setCurrentIndex(-1);
        ShowStoredText(writeFileCombo_->lineEdit(), specification_->fileName, false);
    }
    // EncodeRange gives a non-empty text for each real choice. With this left empty, a write or
    // delete that is switched to Read stores its range on saving, even if the range fields were
    // not touched.
    shownRange_.clear();
    if (operation == kRead) LoadRead();
    if (operation == kWrite) LoadWrite();
    const CText& type = specification_->macType;
    const CText& creator = specification_->macCreator;
    ShowStoredText(Control(kTypeEdit), type.IsEmpty() ? CText(kDefaultType) : type, false);
    ShowStoredText(Control(kCreatorEdit), creator.IsEmpty() ? CText(kDefaultCreator) : creator, false);
    // Needed even though the operation was set above: the list sends no signal when its index
    // stays the same, and checking a radio button by code sends no idClicked.
    UpdateVisibility();
    loading_ = false;
}

// The variable that receives the data is the specification's argument 0, which may be absent and
// then shows as empty. For a read, the access text holds the range.
void CFileActionWindow::LoadRead() {
    const CText* variable = specification_->GetArgument(0);
    ShowStoredText(Control(kStoreVariableEdit), variable ? *variable : CText(), false);
    const RangeFields fields = DecodeRange(TextToString(specification_->access));
    // The range is encoded again instead of keeping the stored text, so SaveAction compares like
    // with like. An empty stored range decodes as the entire file and is remembered as "%0.$";
    // saving it unchanged yields the same text, and the stored range stays empty.
    shownRange_ = EncodeRange(fields);
    rangeGroup_->button(fields.range)->setChecked(true);
    static_cast<QLineEdit*>(Control(kFirstCountEdit))->setText(fields.first);
    static_cast<QLineEdit*>(Control(kLastCountEdit))->setText(fields.last);
    static_cast<QLineEdit*>(Control(kFromEdit))->setText(fields.from);
    // For the other ranges the decoded text is empty, and the combo box keeps what it shows.
    if (fields.range == kBytesThrough) throughCombo_->setEditText(fields.through);
}

// For a write, the access text holds the data to write, the same member that holds the range for a
// read.
void CFileActionWindow::LoadWrite() {
    ShowStoredText(Control(kFileNameVariableEdit), specification_->fileNameVariable, false);
    ShowStoredText(Control(kDataEdit), specification_->access, false);
}

// Stores the values of the chosen operation. The return value is 0 on every path, including the
// one where there is nothing to save into.
int32_t CFileActionWindow::SaveAction() {
    if (!specification_ || !writeFileCombo_) return 0;
    const int operation = CurrentOperation();
    TFileQuerySpecification& file = *specification_;
    if (operation == kWrite) {
        if (IsTemporaryFileChosen())
            file.fileName = CText(kTemporaryFileName);
        else
            StoreShownText(writeFileCombo_->lineEdit(), file.fileName, false);
        static constexpr char kModes[] = {file_mode::kAppend, file_mode::kWrite, file_mode::kWriteNew};
        // The index is an IfExists value, so the modes must stand in that order. With no button
        // checked, checkedId() is -1 and is raised to 0, which is append.
        file.mode = kModes[qBound(0, ifExistsGroup_->checkedId(), 2)];
        StoreShownText(Control(kDataEdit), file.access, false);
        if (!FieldText(Control(kFileNameVariableEdit)).isEmpty())
            StoreShownText(Control(kFileNameVariableEdit), file.fileNameVariable, false);
        StoreShownText(Control(kTypeEdit), file.macType, false);
        StoreShownText(Control(kCreatorEdit), file.macCreator, false);
    } else {
        StoreShownText(Control(kFileEdit), file.fileName, false);
        file.mode = operation == kDelete ? file_mode::kDelete : file_mode::kRead;
    }
    // A delete stops at the name and the mode, leaving the access text and the arguments as they
    // were.
    if (operation == kRead) {
        // An argument is added only when there is a variable name to hold. One that already exists
        // takes the field's text even if that is empty.
        if (file.GetArgumentCount() == 0 && !FieldText(Control(kStoreVariableEdit)).isEmpty())
            file.AddArgument(CText());
        if (file.GetArgumentCount() > 0)
            StoreShownText(Control(kStoreVariableEdit), *file.GetArgument(0), false);
        RangeFields fields;
        fields.range = rangeGroup_->checkedId();
        fields.first = FieldText(Control(kFirstCountEdit));
        fields.last = FieldText(Control(kLastCountEdit));
        fields.from = FieldText(Control(kFromEdit));
        fields.through = throughCombo_->currentText();
        // A range that reads as the one shown keeps its stored form, an absent one included.
        const QString range = EncodeRange(fields);
        if (range != shownRange_) StoreStringInText(range, file.access);
    }
    // The tree shows an image for each operation, so it is updated along with the action. An
    // action without a tree node skips this.
    CActionItem* action = GetActionItem();
    if (action && action->GetTreeNode() && GetActionTree())
        GetActionTree()->SetFileActionImage(action->GetTreeNode(), kOperationImageCodes[operation]);
    return 0;
}

// Gives null when the property is not visible as editable text. The file name needs its own case
// because it can stand in two widgets, and the table lists only the file edit.
QWidget* CFileActionWindow::EditOfProperty(int32_t property) const {
    // The temporary file shows as an entry of the list, not as its stored tag.
    if (property == file_property::kFileName && Control(kFileEdit)->isHidden())
        return IsTemporaryFileChosen() ? nullptr : writeFileCombo_->lineEdit();
    // A mode's hidden field shows nothing.
    for (const auto& entry : kPropertyEdits)
        if (entry.property == property)
            return Control(entry.editId)->isHidden() ? nullptr : Control(entry.editId);
    return nullptr;
}

// A read shows its range in the edits of its counts, each the part of the stored text between the range's
// marks; the data edit that shows the text of a write is hidden then.
CFileActionWindow::ShownPart CFileActionWindow::PartShowing(int32_t property, int32_t position) const {
    const CText stored = StoredPropertyText(specification_, property);
    const int32_t size = int32_t(StoredBytes(stored).size());
    // Outside a read range, one field shows the whole stored text, so the part runs from 0 to its
    // full size in bytes.
    if (property != file_property::kAccess || !Control(kDataEdit)->isHidden()) {
        QWidget* edit = EditOfProperty(property);
        return edit ? ShownPart{edit, 0, size} : ShownPart{};
    }
    // A range stored in another form than its fields store shows in them only in part: a replacement there
    // would store the whole range anew.
    const QString range = TextToString(stored);
    // The test decodes and encodes the text again. "%10" comes back as "%10.", so it is treated as
    // not shown, and so is a range while the Read group is hidden.
    if (Control(kReadGroup)->isHidden() || EncodeRange(DecodeRange(range)) != range) return {};
    // Parsed from the bytes and not from the QString, because the positions of matches are
    // compared with these spans in bytes.
    const RangeLayout layout = LayoutOfRange(StoredBytes(stored));
    const struct {
        RangeLayout::Span span;
        int editId;
    } parts[] = {{layout.first, kFirstCountEdit},
                 {layout.last, kLastCountEdit},
                 {layout.from, kFromEdit},
                 {layout.through, kThroughCombo}};
    // The end is included, so for "%10.20" position 3, the dot, still belongs to the first count;
    // ShowsFoundText then rejects a match that reaches beyond it. Empty spans are passed over,
    // which leaves out a "$" shown as EOF.
    for (const auto& part : parts)
        if (part.span.begin < part.span.end && part.span.begin <= position && position <= part.span.end)
            return {TextField(Control(part.editId)), int32_t(part.span.begin), int32_t(part.span.end)};
    return {};
}

// Tells the search where to begin: at the selection of the focused field if that shows a property,
// otherwise at the start of the file name. The count edits of a range are not in the table, so
// focus there also begins at the file name.
bool CFileActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    const QWidget* focused = fromStart ? nullptr : QApplication::focusWidget();
    int32_t property = file_property::kFileName;
    for (const auto& entry : kPropertyEdits)
        if (focused && focused == EditOfProperty(entry.property)) property = entry.property;
    match.SetProperty(property, -1);
    // The null test has to come first. EditOfProperty can return null too, and without the test
    // two nulls would compare equal and pass for a focused field.
    match.SetMatch(focused == nullptr || focused != EditOfProperty(property)
                       ? 0
                       : FieldSelectionStart(focused, StoredPropertyText(specification_, property)),
                   0);
    return true;
}

// True only if a single field holds the whole match. In "%10.20" a match of "10.2" starts at 1 and
// ends at 5, past the end of the first count at 3, so it is not shown.
bool CFileActionWindow::ShowsFoundText(const CActionMatch& match) const {
    const ShownPart part = PartShowing(match.GetPropertyId(), match.GetPosition());
    return part.field != nullptr && match.GetPosition() + match.GetLength() <= part.end;
}

void CFileActionWindow::ShowFoundText(const CActionMatch& match) {
    const ShownPart part = PartShowing(match.GetPropertyId(), match.GetPosition());
    if (part.field == nullptr) return;
    const CText stored = StoredPropertyText(specification_, match.GetPropertyId());
    CActionMatch inPart = match;
    // Positions in the field start at 0, so the part's beginning is taken off: "20" found at 4 in
    // "%10.20" becomes 0 in the "through" field, and the text passed along is cut to the same
    // part.
    inPart.SetMatch(match.GetPosition() - part.begin, match.GetLength());
    SelectFoundRange(part.field, inPart,
                     TextOfBytes(StoredBytes(stored).sliced(part.begin, part.end - part.begin)));
}

// The match's part keeps its place when the engine has replaced it: the field is found by where it starts.
bool CFileActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& /*wholeText*/,
                                         const QString& replacement) {
    // The start alone picks the field, so the match's length may be out of date: after "%10.20"
    // has become "%7.20", position 1 still leads to kFromEdit.
    return ReplaceFieldSelection(PartShowing(match.GetPropertyId(), match.GetPosition()).field, replacement);
}
