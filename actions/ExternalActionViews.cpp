/*
 * Builds and runs one page of the External editor, where the mode decides which edits stand above
 * the parameter grid. The page's public members lie between the window and the controls: the
 * window sets them and calls RefreshView, and StoreControls brings the controls' contents back
 * when an edit loses the focus or the window asks. The parameter rows are not copied; the grid
 * works on the window's own list, so RefreshView has to follow when the window refills it. Find
 * and replace name a property, which leads either to an edit or to a column of the grid.
 */
#include "actions/ExternalActionViews.h"

#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "controls/DragProtocol.h"
#include "controls/SmartEdit.h"
#include "controls/resources/ControlIds.h"
#include "model/SearchEngine.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/JavaSpecification.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "shell/WindowUtilities.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int kTextLimit = 128;
constexpr int kPortLimit = 16;
// Both the characters of a code and the bytes of a uint32_t. TextFromCode starts from a fixed
// shift of 24, so this cannot change on its own.
constexpr int kCodeLength = 4;

// The first-column title of each mode.
constexpr ResourceId kFirstColumnTitles[] = {ControlIds::IDS_COLUMN_NUMBER, ControlIds::IDS_COLUMN_KEYWORD,
                                             ControlIds::IDS_COLUMN_NAME, ControlIds::IDS_COLUMN_NUMBER};

}  // namespace

CExternalActionView::CExternalActionView(CExternalActionListCtrl::Mode mode, RowObjectList* params,
                                         QWidget* parent)
    : QWidget(parent), grid_(this) {
    grid_.mode = mode;
    grid_.rowList = params;
    SetControlId(&grid_, kGrid);
    auto* layout = new QGridLayout(this);
    setLayout(layout);
    const char* gridLabel = "&Parameters:";
    int gridLabelId = 1688;
    switch (mode) {
        case CExternalActionListCtrl::kDllMode:
            AddEdit(1687, "D&LL:", kDllEdit, kTextLimit);
            break;
        case CExternalActionListCtrl::kAppleEventMode:
            AddEdit(1689, "Target &Application:", kTargetEdit, kTextLimit);
            // Limit 0 lets a fifth character into the edit, so that OnCodeEdited gets to cut it
            // off and say so.
            AddEdit(1690, "Event &Class Code:", kEventClassEdit, 0);
            AddEdit(1655, "&Event Code:", kEventCodeEdit, 0);
            for (int id : {kEventClassEdit, kEventCodeEdit}) {
                QLineEdit* edit = Edit(id);
                connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnCodeEdited(edit); });
            }
            break;
        case CExternalActionListCtrl::kCommandLineMode:
            AddEdit(1691, "&Command:", kCommandEdit, kTextLimit);
            new CSmartEdit(Edit(kCommandEdit));
            gridLabel = "&Environment Variables:";
            gridLabelId = 1692;
            break;
        case CExternalActionListCtrl::kJavaMode: {
            AddEdit(1656, "Java &Server: ", kServerEdit, kTextLimit);
            AddEdit(1657, "P&ort :", kPortEdit, kPortLimit);
            classButton_ = new QRadioButton(QStringLiteral("Java &Class"), this);
            beanButton_ = new QRadioButton(QStringLiteral("Java &Bean"), this);
            SetControlId(classButton_, kClassButton);
            SetControlId(beanButton_, kBeanButton);
            auto* group = new QButtonGroup(this);
            group->addButton(classButton_, 0);
            group->addButton(beanButton_, 1);
            // Read once for both buttons: adding the first raises rowCount, and a second call
            // would put the Bean button a row lower.
            const int row = layout->rowCount();
            layout->addWidget(classButton_, row, 0);
            layout->addWidget(beanButton_, row, 1);
            // The group's ids, 0 for class and 1 for bean, are the values of bean itself.
            // idClicked comes from a click but not from setChecked, so RefreshView can set a
            // button without marking the document modified.
            connect(group, &QButtonGroup::idClicked, this, [this](int id) {
                bean = id;
                SendToParents(this, WM_DOC_MODIFIED, 0, 0);
            });
            AddEdit(1494, "&Path: ", kPathEdit, kTextLimit);
            gridLabel = "&Arguments:";
            gridLabelId = 1686;
            break;
        }
    }
    auto* label = new QLabel(QString::fromLatin1(gridLabel), this);
    SetControlId(label, gridLabelId);
    label->setBuddy(&grid_);
    layout->addWidget(label, layout->rowCount(), 0, 1, 2);
    layout->addWidget(&grid_, layout->rowCount(), 0, 1, 2);
    layout->setColumnStretch(1, 1);
    const int margin = IsLargeFontMode() ? 11 : 9;
    const int end = width() - (IsLargeFontMode() ? 16 : 14);
    // The titles are looked up by mode, so their order has to follow the Mode values. With the
    // small font and a page 400 wide, end is 386 and the columns get 91 and 286; on a narrow page
    // the value column still gets 100. The width is the one the page has during construction,
    // before the window lays it out.
    grid_.InsertColumns({kFirstColumnTitles[mode], ControlIds::IDS_COLUMN_PARAMETER_VALUE},
                        {100 - margin, std::max(100, end - 100)});
}

// Puts a label and its edit in a new bottom row, so the order of the calls is the order on the
// page. The constructor must have set the grid layout before, as the cast is not checked. A limit
// of 0 sets none.
void CExternalActionView::AddEdit(int labelId, const char* label, int id, int limit) {
    auto* layout = static_cast<QGridLayout*>(this->layout());
    auto* text = new QLabel(QString::fromLatin1(label), this);
    auto* edit = new QLineEdit(this);
    SetControlId(text, labelId);
    SetControlId(edit, id);
    text->setBuddy(edit);
    if (limit > 0) LimitTyping(edit, limit);
    const int row = layout->rowCount();
    layout->addWidget(text, row, 0);
    layout->addWidget(edit, row, 1);
    connect(edit, &QLineEdit::textEdited, this, [this] { SendToParents(this, WM_DOC_MODIFIED, 0, 0); });
    edit->installEventFilter(this);
}

// The cast is not checked either: the id has to be that of a line edit which the constructor added
// for this page's mode.
QLineEdit* CExternalActionView::Edit(int id) const {
    return static_cast<QLineEdit*>(FindControl(this, id));
}

// The first character lands in the highest byte: "ab" becomes the bytes 61 62 20 20, that is
// 0x61622020. Characters outside Latin-1 have no defined byte here, and the copy goes by the
// converted length in case they are dropped.
uint32_t CExternalActionView::CodeFromText(const QString& text) {
    QByteArray bytes(kCodeLength, ' ');
    const QByteArray typed = text.left(kCodeLength).toLatin1();
    for (int index = 0; index < typed.size(); ++index) bytes[index] = typed[index];
    uint32_t code = 0;
    // Without the cast a char above 0x7F could be sign-extended, and its set high bits would
    // overwrite the bytes already shifted up.
    for (char byte : bytes) code = (code << 8) | static_cast<uint8_t>(byte);
    return code;
}

// The reverse of CodeFromText, highest byte first. The text has four characters whatever the code,
// so padding blanks show up as typed blanks.
QString CExternalActionView::TextFromCode(uint32_t code) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) text += QChar(static_cast<uint8_t>(code >> shift));
    return text;
}

// Keeps the first four characters, not the latest ones: typing X in front of "abcd" leaves "Xabc".
// The setText here emits no textEdited, so the handler does not call itself. The queued notice has
// the page as its context and is dropped if the page is destroyed first.
void CExternalActionView::OnCodeEdited(QLineEdit* edit) {
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    if (edit->text().size() <= kCodeLength) return;
    edit->setText(edit->text().left(kCodeLength));
    // Said once the edit has taken the key: the window may close while the message is open.
    QMetaObject::invokeMethod(
        this, [this] { NoticeFor(this, ActionIds::IDS_CANNOT_ADD_CHARACTERS, MB_ICONSTOP); },
        Qt::QueuedConnection);
}

void CExternalActionView::RefreshView() {
    switch (grid_.mode) {
        case CExternalActionListCtrl::kDllMode:
            ShowWholeText(Edit(kDllEdit), mainText);
            break;
        case CExternalActionListCtrl::kAppleEventMode:
            ShowWholeText(Edit(kTargetEdit), mainText);
            ShowWholeText(Edit(kEventClassEdit), TextFromCode(eventClass));
            ShowWholeText(Edit(kEventCodeEdit), TextFromCode(eventId));
            break;
        case CExternalActionListCtrl::kCommandLineMode:
            ShowWholeText(Edit(kCommandEdit), mainText);
            break;
        case CExternalActionListCtrl::kJavaMode:
            (bean != 0 ? beanButton_ : classButton_)->setChecked(true);
            ShowWholeText(Edit(kServerEdit), server);
            ShowWholeText(Edit(kPortEdit), port);
            ShowWholeText(Edit(kPathEdit), mainText);
            break;
    }
    grid_.ReloadRows();
    grid_.RenumberRows();
    // Reads the controls straight back, so that the members agree with what the edits now hold.
    StoreControls();
}

// Writes just the values this mode has controls for. The others stay as the window set them: a DLL
// page hands back the server, port and event codes it was given, and they survive a change of
// type.
void CExternalActionView::StoreControls() {
    switch (grid_.mode) {
        case CExternalActionListCtrl::kDllMode:
            mainText = Edit(kDllEdit)->text();
            break;
        case CExternalActionListCtrl::kAppleEventMode:
            mainText = Edit(kTargetEdit)->text();
            eventClass = CodeFromText(Edit(kEventClassEdit)->text());
            eventId = CodeFromText(Edit(kEventCodeEdit)->text());
            break;
        case CExternalActionListCtrl::kCommandLineMode:
            mainText = Edit(kCommandEdit)->text();
            break;
        case CExternalActionListCtrl::kJavaMode:
            mainText = Edit(kPathEdit)->text();
            server = Edit(kServerEdit)->text();
            port = Edit(kPortEdit)->text();
            bean = beanButton_->isChecked() ? 1 : 0;
            break;
    }
}

void CExternalActionView::EnableControls(bool editable) {
    // Direct children are enough, since a disabled widget disables what lies inside it. The page
    // itself is left alone; the window enables and disables that.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->setEnabled(editable);
}

QLineEdit* CExternalActionView::EditOfProperty(int32_t property) const {
    using namespace external_property;
    switch (grid_.mode) {
        case CExternalActionListCtrl::kDllMode:
            // The DLL page has a single edit, so all properties but the two grid columns lead to
            // it.
            return property == kKeyword || property == external_property::kValue ? nullptr : Edit(kDllEdit);
        case CExternalActionListCtrl::kAppleEventMode:
            if (property == kTarget) return Edit(kTargetEdit);
            if (property == kEventClass) return Edit(kEventClassEdit);
            return property == kEventId ? Edit(kEventCodeEdit) : nullptr;
        case CExternalActionListCtrl::kCommandLineMode:
            return property == kTarget ? Edit(kCommandEdit) : nullptr;
        default:
            if (property == java_property::kHost) return Edit(kServerEdit);
            if (property == java_property::kPort) return Edit(kPortEdit);
            return property == java_property::kClassName ? Edit(kPathEdit) : nullptr;
    }
}

// The specifications count parameter rows from 1, the grid from 0.
bool CExternalActionView::GetFindContext(CActionMatch& match, bool fromStart) {
    const bool java = grid_.mode == CExternalActionListCtrl::kJavaMode;
    // With the focus in the grid the search goes on from the selected row: grid row 2 is parameter
    // 3, and no selection counts as parameter 1. The match range is left as it came in.
    if (grid_.hasFocus() && !fromStart) {
        const int selected = grid_.GetSelectedRow();
        match.SetProperty(java ? java_property::kArgument : external_property::kValue,
                          (selected < 0 ? 0 : selected) + 1);
    } else {
        // In the other cases, a focused edit included, the search starts over at the page's first
        // property. Row -1 stands for a property without rows.
        match.SetProperty(java ? java_property::kHost : external_property::kTarget, -1);
        match.SetMatch(0, 0);
    }
    return true;
}

bool CExternalActionView::ShowsProperty(int32_t property) const {
    if (property == external_property::kKeyword) return !grid_.IsNumbered();
    return property == external_property::kValue || property == java_property::kArgument ||
           EditOfProperty(property) != nullptr;
}

// Takes the match's row back to the grid's count, so parameter 3 selects grid row 2. A property
// that is neither a column nor an edit of this page changes nothing.
void CExternalActionView::ShowFoundText(const CActionMatch& match, const CText& stored) {
    const int32_t property = match.GetPropertyId();
    if (property == external_property::kKeyword) {
        grid_.SelectRow(match.GetRow() - 1, CExternalActionListCtrl::kFirstColumn);
    } else if (property == external_property::kValue || property == java_property::kArgument) {
        grid_.SelectRow(match.GetRow() - 1, CExternalActionListCtrl::kValueColumn);
    } else if (QLineEdit* edit = EditOfProperty(property)) {
        SelectFoundRange(edit, match, stored);
    }
}

// A grid cell is given its complete new text, while an edit is given just the replacement for the
// found part. The grid's properties have to be tested first, as EditOfProperty has no edit for
// them.
bool CExternalActionView::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                           const QString& replacement) {
    const int32_t property = match.GetPropertyId();
    if (property == external_property::kKeyword)
        return ReplaceGridCell(&grid_, match.GetRow() - 1, CExternalActionListCtrl::kFirstColumn, wholeText);
    if (property == external_property::kValue || property == java_property::kArgument)
        return ReplaceGridCell(&grid_, match.GetRow() - 1, CExternalActionListCtrl::kValueColumn, wholeText);
    return ReplaceFieldSelection(EditOfProperty(property), replacement);
}

void CExternalActionView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (grid_.hasFocus()) DrawFrameOnParent(&grid_);
}

// AddEdit installs this on the page's edits. The event is passed on, so the edit still handles its
// loss of focus. An edit that keeps the focus during a save is covered by PullFromView, which
// stores the controls itself.
bool CExternalActionView::eventFilter(QObject* watched, QEvent* event) {
    // What the page's edits hold reaches the page when they lose the focus.
    if (event->type() == QEvent::FocusOut) StoreControls();
    return QWidget::eventFilter(watched, event);
}
