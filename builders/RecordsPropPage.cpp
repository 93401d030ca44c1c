/*
 * Edits the result list of a search group: the displayed columns and their options, the sort
 * order, the maximum matches and the page format. LoadFromSpec fills the document's TRecordsInfo
 * from the specification, the control handlers write edits into that model, and StoreToSpec writes
 * the model back; header and footer HTML travel separately through LoadTexts and StoreTexts. A
 * sort column shares the key of its display column, so list rows, column maps and key orders have
 * to change together. FillLists and UpdateControls bring the controls back in line with the model.
 */
#include "builders/RecordsPropPage.h"

#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/ColumnRecords.h"
#include "builders/FormInfo.h"
#include "builders/ModelTexts.h"
#include "builders/PageFormatDlg.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderViewInterface.h"
#include "builders/resources/BuilderIds.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"
#include "shell/services/ApplicationServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <iterator>

namespace {

using namespace search_group_property;

// The position of an entry in its table is also its position in the combo box; the code is what
// the model stores.
struct Choice {
    int32_t code;
    const char* text;
};

// The constructor fills the combo box in this order and OnDisplayChosen indexes the table with the
// combo position, so both must go on using the same table. Stored columns hold the codes, so
// moving a row changes the display but no stored meaning.
constexpr Choice kDisplayKinds[] = {
    {kDisplayNormalText, "Normal Text"},
    {kDisplayLinkToDetail, "Link to Detail"},
    {kDisplayLinkToUrl, "Link to URL Stored in Column"},
    {kDisplayLinkToEmail, "Link to E-mail Address Stored in Column"},
    {kDisplayImageFile, "Image: File Name Stored in Column"},
    {kDisplayImageUrl, "Image: URL Stored in Column"},
    {kDisplayHtml, "HTML"},
};
// Code 0 has a rule of its own: LineBreaksAllowed demands it, and OnDisplayChosen returns to it
// when the new display kind takes no formatting.
constexpr Choice kFormatKinds[] = {
    {0, "No Formatting"},
    {FourCC("date"), "Date"},
    {FourCC("time"), "Time"},
    {FourCC("stmp"), "Timestamp"},
    {FourCC("ncom"), "Number with Commas"},
    {FourCC("nnco"), "Number with No Commas"},
    {FourCC("ccom"), "Currency with Commas"},
    {FourCC("cnco"), "Currency with No Commas"},
};

// An unknown code gives -1, which a combo box takes as no selection; callers that want a fallback
// must handle it themselves.
template <size_t N>
int PositionOf(const Choice (&choices)[N], int32_t code) {
    for (size_t index = 0; index < N; ++index)
        if (choices[index].code == code) return int(index);
    return -1;
}

bool IsCurrencyFormat(int32_t kind) {
    return kind == FourCC("ccom") || kind == FourCC("cnco");
}
// The currency kinds count as numeric too, so decimals apply to four of the formats but not to
// date, time or timestamp.
bool IsNumericFormat(int32_t kind) {
    return IsCurrencyFormat(kind) || kind == FourCC("ncom") || kind == FourCC("nnco");
}
bool FormattingAllowed(int32_t displayKind) {
    return displayKind == kDisplayNormalText || displayKind == kDisplayLinkToDetail;
}
// Both conditions must hold: a normal text column formatted as a date takes no line breaks, and
// neither does a link without any format.
bool LineBreaksAllowed(const TColumnInfo& column) {
    return (column.displayKind == kDisplayNormalText || column.displayKind == kDisplayHtml) &&
           column.formatKind == 0;
}

// The leading decimal digits of the text; 0 when there are none.
int32_t LeadingNumber(const QString& text) {
    // The sum is 64 bits wide because the value is capped only after the multiplication:
    // 2147483647 * 10 + 9 still fits. So "25 rows" gives 25, "-5" gives 0 because the sign ends
    // the loop, and "99999999999" gives 2147483647.
    int64_t number = 0;
    for (QChar each : text) {
        if (each < QLatin1Char('0') || each > QLatin1Char('9')) break;
        number = std::min<int64_t>(number * 10 + (each.unicode() - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(number);
}

}  // namespace

// The Order By list's view of the page: the sort columns and their order.
class TRecordsPropPage::SortListPage : public IBuilderListPage {
  public:
    // The page creates and owns this object, so the reference stays valid for as long as the
    // object lives.
    explicit SortListPage(TRecordsPropPage& page) : page_(page) {}

    // A key without a sort column gives 0 instead of a direction.
    int32_t GetSortDirection(uint32_t key) const override {
        const TSortColumn* sort = Find(key);
        return sort != nullptr ? sort->direction : 0;
    }
    // An unknown key returns false before anything is changed or reported.
    bool SetSortDirection(uint32_t key, int32_t direction) override {
        TSortColumn* sort = Find(key);
        if (sort == nullptr) return false;
        sort->direction = direction;
        page_.NotifyActionChanged();
        return true;
    }
    // Changes the sequence alone; the entries in sortColumns and their directions stay as they
    // are.
    int32_t LoadKeyOrder(const QList<uint32_t>& keys) override {
        TRecordsInfo* model = page_.Model();
        if (model == nullptr) return 0;
        page_.NotifyActionChanged();
        return model->sortOrder.LoadKeys(keys);
    }
    const CColumnInfo* FindColumn(uint32_t /*key*/) const override { return nullptr; }
    bool DragsColumnsOut() const override { return false; }
    const CDSPref* GetDataSource() const override { return page_.GetDataSource(); }

  private:
    // The model is fetched again at each lookup, as the page may have no document. List rows carry
    // the key unsigned while the maps use it signed, hence the cast.
    TSortColumn* Find(uint32_t key) const {
        TRecordsInfo* model = page_.Model();
        return model != nullptr ? model->sortColumns.Find(static_cast<int32_t>(key)) : nullptr;
    }
    TRecordsPropPage& page_;
};

// sortListPage_ is made in the initializer list because the Order By list is given a pointer to it
// in the body.
TRecordsPropPage::TRecordsPropPage(ISearchBuilderView* view, QWidget* parent)
    : TSizablePropPage(kDialogId, view, parent), sortListPage_(std::make_unique<SortListPage>(*this)) {
    // Returns the control with its own type, so one expression can create it, give it its id and
    // assign it to its member.
    auto place = [this](auto* control, int id) {
        SetControlId(control, id);
        return control;
    };
    optionsGroup_ = place(new QGroupBox(QStringLiteral(" Column Options "), this), kOptionsGroup);
    matchesGroup_ = place(new QGroupBox(QStringLiteral("Maximum Matches"), this), kMatchesGroup);
    listLabel_ = place(new QLabel(QStringLiteral("&Display Columns:"), this), kListLabel);
    auto* list = place(new CColsListBox(this), kList);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listLabel_->setBuddy(list);
    orderByLabel_ = place(new QLabel(QStringLiteral("Order &By:"), this), kOrderByLabel);
    orderBy_ = place(new COrderbyListBox(this), kOrderBy);
    orderBy_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    orderBy_->SetPage(sortListPage_.get());
    orderByLabel_->setBuddy(orderBy_);
    titleLabel_ = place(new QLabel(QStringLiteral("Field &Title:"), this), kTitleLabel);
    title_ = place(new QLineEdit(this), kTitle);
    displayLabel_ = place(new QLabel(QStringLiteral("Dis&play As:"), this), kDisplayLabel);
    display_ = place(new QComboBox(this), kDisplay);
    for (const Choice& each : kDisplayKinds) display_->addItem(QString::fromUtf8(each.text));
    imagePathLabel_ = place(new QLabel(QStringLiteral("&Image Path:"), this), kImagePathLabel);
    imagePath_ = place(new QLineEdit(this), kImagePath);
    formatLabel_ = place(new QLabel(QStringLiteral("&Format As:"), this), kFormatLabel);
    format_ = place(new QComboBox(this), kFormat);
    for (const Choice& each : kFormatKinds) format_->addItem(QString::fromUtf8(each.text));
    decimalsLabel_ = place(new QLabel(QStringLiteral("Deci&mals:"), this), kDecimalsLabel);
    decimals_ = place(new QLineEdit(this), kDecimals);
    lineBreaks_ = place(new QCheckBox(QStringLiteral("Add HTML line brea&ks"), this), kLineBreaks);
    limit_ = place(new QRadioButton(QStringLiteral("&Limit to:"), this), kLimit);
    limitEdit_ = place(new QLineEdit(this), kLimitEdit);
    noMaximum_ = place(new QRadioButton(QStringLiteral("&No Maximum"), this), kNoMaximum);
    multiplePages_ =
        place(new QCheckBox(QStringLiteral("Show &Multiple Pages If Limit Exceeded"), this), kMultiplePages);
    titleLabel_->setBuddy(title_);
    displayLabel_->setBuddy(display_);
    imagePathLabel_->setBuddy(imagePath_);
    formatLabel_->setBuddy(format_);
    decimalsLabel_->setBuddy(decimals_);

    connect(list, &QListWidget::itemSelectionChanged, this, &TRecordsPropPage::UpdateControls);
    // textEdited, activated and clicked come from the user and not from setText, setCurrentIndex
    // or setChecked. That lets FillLists and UpdateControls fill the controls without writing back
    // into the model or marking the action as changed.
    connect(title_, &QLineEdit::textEdited, this, &TRecordsPropPage::OnTitleEdited);
    connect(display_, &QComboBox::activated, this, &TRecordsPropPage::OnDisplayChosen);
    connect(format_, &QComboBox::activated, this, &TRecordsPropPage::OnFormatChosen);
    connect(lineBreaks_, &QCheckBox::clicked, this, &TRecordsPropPage::OnLineBreaksClicked);
    connect(imagePath_, &QLineEdit::textEdited, this, &TRecordsPropPage::OnImagePathEdited);
    connect(decimals_, &QLineEdit::textEdited, this, &TRecordsPropPage::OnDecimalsEdited);
    connect(limit_, &QRadioButton::clicked, this, &TRecordsPropPage::OnLimitClicked);
    connect(noMaximum_, &QRadioButton::clicked, this, &TRecordsPropPage::OnNoMaximumClicked);
    connect(limitEdit_, &QLineEdit::textEdited, this, &TRecordsPropPage::OnLimitEdited);
    connect(multiplePages_, &QCheckBox::clicked, this, &TRecordsPropPage::OnMultiplePagesClicked);

    // The list is a local variable here and is reached through the base class from now on, so it
    // is attached before the two calls below that work with its rows and selection.
    AttachColumnList(list);
    FillLists();
    UpdateControls();
}

TRecordsPropPage::~TRecordsPropPage() {
    // The list box is a child widget, which Qt deletes in the QWidget destructor, after this
    // class's members are gone. Without this line it would hold a dangling pointer to
    // sortListPage_ in the meantime.
    orderBy_->SetPage(nullptr);
}

// Points into the document, which keeps ownership; null while the page has no document, so callers
// test it first.
TRecordsInfo* TRecordsPropPage::Model() const {
    TSearchBuilder* document = GetDocument();
    return document != nullptr ? &document->recordsInfo : nullptr;
}

TInfoBase* TRecordsPropPage::GetPageModel() const {
    return Model();
}

// Null without a document, for a key of -1, or when the model has no such column; the option
// handlers rely on this to ignore edits that have no target.
TColumnInfo* TRecordsPropPage::CurrentColumn() const {
    const int32_t key = GetSelectedKey();
    return key != -1 && Model() != nullptr ? Model()->GetColumn(key) : nullptr;
}

// The Order By list keeps its own copy of the name beside the one the base class handles, so both
// must be set; OnDeleteSelection brings them together again after a deletion.
void TRecordsPropPage::SetDataSourceName(const QString& name) {
    TSizablePropPage::SetDataSourceName(name);
    orderBy_->dataSourceName = name;
    if (IApplicationServices* application = GetApplicationServices())
        application->ShowDataSourceInStatusBar(name);
}

// ---- lists and controls ----

void TRecordsPropPage::FillLists() {
    FillColumnList();
    TRecordsInfo* model = Model();
    orderBy_->clear();
    if (model == nullptr) return;
    // The rows follow sortOrder, not the map. A key whose sort column or display column is missing
    // gets no row.
    for (int32_t index = 0; index < model->sortOrder.GetCount(); ++index) {
        const int32_t key = model->sortOrder.GetKey(index);
        if (const TSortColumn* sort = model->sortColumns.Find(key);
            sort != nullptr && sort->column != nullptr)
            orderBy_->InsertItem(-1, sort->column->GetListText(), static_cast<uint32_t>(key));
    }
    // Zero or less stands for no maximum. A maximum of 25 checks "Limit to" and shows 25, and the
    // multiple pages box is read from the model in that case alone.
    if (model->maximumRows <= 0) {
        noMaximum_->setChecked(true);
        limitEdit_->clear();
    } else {
        limitEdit_->setText(QString::number(model->maximumRows));
        limit_->setChecked(true);
        multiplePages_->setChecked(model->multiplePages != 0);
    }
    // Comes after the radio buttons are set, because the limit field and the multiple pages box
    // are enabled according to limit_.
    EnableControls();
}

void TRecordsPropPage::EnableControls() {
    const bool editable = IsEditable();
    limit_->setEnabled(editable);
    noMaximum_->setEnabled(editable);
    limitEdit_->setEnabled(editable && limit_->isChecked());
    multiplePages_->setEnabled(editable && limit_->isChecked());
    // True when the page can be edited and the list yields a key; the fields describe one column,
    // so they have nothing to show otherwise.
    const bool one = editable && GetSelectedKey() != -1;
    for (QWidget* control :
         std::initializer_list<QWidget*>{titleLabel_, displayLabel_, imagePathLabel_, formatLabel_,
                                         decimalsLabel_, title_, display_, orderByLabel_, orderBy_})
        control->setEnabled(one);
    // Null also when the page is read-only, so the column tests below cover that case without
    // asking again.
    const TColumnInfo* column = one ? CurrentColumn() : nullptr;
    const int32_t kind = column != nullptr ? column->displayKind : 0;
    imagePath_->setEnabled(column != nullptr && kind == kDisplayImageFile);
    format_->setEnabled(column != nullptr && FormattingAllowed(kind));
    // Needs a display kind that allows formatting as well as a numeric format: a normal text
    // column with "Number with Commas" qualifies, the same column with "Date" does not.
    decimals_->setEnabled(column != nullptr && FormattingAllowed(kind) &&
                          IsNumericFormat(column->formatKind));
    lineBreaks_->setEnabled(column != nullptr && LineBreaksAllowed(*column));
}

// Enabling runs at the start so that the early returns leave the right state too, and again at the
// end once the fields are filled.
void TRecordsPropPage::UpdateControls() {
    EnableControls();
    if (GetDocument() == nullptr) return;
    TColumnInfo* column = CurrentColumn();
    // Without a current column the fields are blanked, so that values of the column shown before
    // do not linger.
    if (column == nullptr) {
        display_->setCurrentIndex(-1);
        format_->setCurrentIndex(-1);
        title_->clear();
        imagePath_->clear();
        decimals_->clear();
        lineBreaks_->setChecked(false);
        return;
    }
    title_->setText(column->fieldTitle);
    // A display code missing from the table gives -1, raised to 0 here, so the combo box shows
    // "Normal Text" while the model keeps its own code.
    display_->setCurrentIndex(std::max(PositionOf(kDisplayKinds, column->displayKind), 0));
    // The path is hidden for other display kinds but stays in the model, so it shows again when
    // the user goes back to an image file.
    imagePath_->setText(column->displayKind == kDisplayImageFile ? column->imagePath : QString());
    const bool formatting = FormattingAllowed(column->displayKind);
    // No selection is shown both when the display kind takes no formatting and when the stored
    // format is not in the table.
    format_->setCurrentIndex(formatting ? PositionOf(kFormatKinds, column->formatKind) : -1);
    decimals_->setText(formatting && IsNumericFormat(column->formatKind) ? column->decimals : QString());
    // The stored flag is left alone when line breaks are not allowed; the box just shows as
    // unchecked.
    lineBreaks_->setChecked(LineBreaksAllowed(*column) && column->lineBreaks != 0);
    EnableControls();
}

// ---- column options ----

void TRecordsPropPage::OnTitleEdited(const QString& text) {
    if (TColumnInfo* column = CurrentColumn()) {
        column->fieldTitle = text;
        NotifyActionChanged();
    }
}

// Changing the display kind can make the format meaningless, so the two are settled together
// before the controls are refreshed.
void TRecordsPropPage::OnDisplayChosen(int index) {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr || index < 0) return;
    column->displayKind =
        index < int(std::size(kDisplayKinds)) ? kDisplayKinds[index].code : kDisplayNormalText;
    // A currency column switched to HTML gets format 0 here, which also makes line breaks
    // available to it. The decimals text is not cleared.
    if (!FormattingAllowed(column->displayKind)) column->formatKind = 0;
    UpdateControls();
    NotifyActionChanged();
}

void TRecordsPropPage::OnFormatChosen(int index) {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr || index < 0 || index >= int(std::size(kFormatKinds))) return;
    // Kept before the overwrite, since the test below compares the old format with the new one.
    const int32_t previous = column->formatKind;
    column->formatKind = kFormatKinds[index].code;
    // Two decimals are filled in on entering the currency formats from another kind. Going from
    // "Currency with Commas" to "Currency with No Commas" keeps what the user typed, say 0.
    if (!IsCurrencyFormat(previous) && IsCurrencyFormat(column->formatKind))
        column->decimals = QStringLiteral("2");
    UpdateControls();
    NotifyActionChanged();
}

void TRecordsPropPage::OnLineBreaksClicked() {
    if (TColumnInfo* column = CurrentColumn()) {
        column->lineBreaks = lineBreaks_->isChecked() ? 1 : 0;
        NotifyActionChanged();
    }
}

void TRecordsPropPage::OnImagePathEdited(const QString& text) {
    if (TColumnInfo* column = CurrentColumn()) {
        column->imagePath = text;
        NotifyActionChanged();
    }
}

void TRecordsPropPage::OnDecimalsEdited(const QString& text) {
    if (TColumnInfo* column = CurrentColumn()) {
        // Kept as typed, without conversion to a number, and stored in the specification as text.
        column->decimals = text;
        NotifyActionChanged();
    }
}

// ---- maximum matches ----

void TRecordsPropPage::OnLimitClicked() {
    // The field has to be enabled before it is given the focus, because a disabled widget cannot
    // take it. The number itself reaches the model through OnLimitEdited.
    EnableControls();
    limitEdit_->setFocus();
    NotifyActionChanged();
}

void TRecordsPropPage::OnNoMaximumClicked() {
    EnableControls();
    multiplePages_->setChecked(false);
    limitEdit_->clear();
    limitEdit_->setEnabled(false);
    // Clearing the field and unchecking the box in code does not run their handlers, so the model
    // is reset explicitly.
    if (TRecordsInfo* model = Model()) {
        model->maximumRows = 0;
        model->multiplePages = 0;
    }
    NotifyActionChanged();
}

void TRecordsPropPage::OnLimitEdited(const QString& text) {
    if (TRecordsInfo* model = Model()) {
        // An empty field or one that starts with a letter gives 0, which the model reads as no
        // maximum.
        model->maximumRows = LeadingNumber(text);
        NotifyActionChanged();
    }
}

void TRecordsPropPage::OnMultiplePagesClicked() {
    if (TRecordsInfo* model = Model()) {
        model->multiplePages = multiplePages_->isChecked() ? 1 : 0;
        NotifyActionChanged();
    }
}

// ---- display and sort columns ----

void TRecordsPropPage::AddDroppedColumn(const CColumnInfo& catalogColumn, int index) {
    TRecordsInfo* model = Model();
    if (model == nullptr) return;
    // The column gets a fresh key, which later ties it to its sort column if it is given one.
    AddColumn(catalogColumn, NewColumnKey(), index);
    // The display order is read back from the rows, so the drop position counts without being
    // worked out a second time.
    model->columnOrder.LoadFromListBox(*GetColumnList());
    UpdateControls();
}

void TRecordsPropPage::ReloadSortOrder() {
    // The rows of the list decide the order. Call this after rows were added or removed, or
    // sortOrder still has the old keys.
    if (TRecordsInfo* model = Model()) model->sortOrder.LoadFromListBox(*orderBy_);
}

bool TRecordsPropPage::AddSortColumn(TColumnInfo* column, int32_t key, int32_t direction, int index) {
    TRecordsInfo* model = Model();
    if (model == nullptr || column == nullptr) return false;
    // A column is sorted by once at most, matched by qualified table name and column name. A
    // repeat counts as handled: the user is told and the result is true, while false is kept for a
    // missing model or column.
    if (model->FindSortColumn(column->GetQualifiedTableName(), column->columnName) != nullptr) {
        NoticeFor(this, BuilderIds::IDS_SORT_COLUMN_TWICE, MB_ICONINFORMATION);
        return true;
    }
    // The sort column takes the display column's key and keeps a pointer to it. It enters the map
    // before the row is inserted, so SortListPage can find the direction for the new row.
    model->sortColumns.Set(key, std::make_unique<TSortColumn>(column, key, direction));
    orderBy_->InsertItem(index, column->GetListText(), static_cast<uint32_t>(key));
    ReloadSortOrder();
    UpdateControls();
    return true;
}

// Removes the row and the map entry but leaves sortOrder alone. Callers follow up with
// ReloadSortOrder, which lets OnDeleteSelection remove several columns and reload once.
bool TRecordsPropPage::RemoveSortColumn(int32_t key) {
    TRecordsInfo* model = Model();
    if (model == nullptr || model->sortColumns.Find(key) == nullptr) return false;
    orderBy_->DeleteItemByData(static_cast<uint32_t>(key));
    model->sortColumns.Remove(key);
    NotifyActionChanged();
    return true;
}

// A column that is not sorted by makes RemoveSortColumn return false, and the sort order then
// needs no reload.
void TRecordsPropPage::RemoveColumn(int32_t key) {
    // A sort column refers to its display column: it goes first.
    if (RemoveSortColumn(key)) ReloadSortOrder();
    TSizablePropPage::RemoveColumn(key);
}

bool TRecordsPropPage::OnColumnsDrop(CDataSourceDragList* payload) {
    TRecordsInfo* model = Model();
    if (payload == nullptr || model == nullptr) return false;
    // A drop refused for its data source is finished here; true keeps it from being passed on.
    if (!orderBy_->CheckDropDataSource(payload->GetDataSource())) return true;
    // The drop point is in screen coordinates, while the hit test and the row lookup need those of
    // the list's viewport.
    const QPoint point = orderBy_->viewport()->mapFromGlobal(payload->dropPoint);
    // A drop outside the Order By list, or one without tables, is left to the base class.
    if (!orderBy_->viewport()->rect().contains(point) || payload->GetTableCount() == 0)
        return TSizablePropPage::OnColumnsDrop(payload);
    int position = orderBy_->ItemFromPoint(point);
    // Limits the notice about columns that are not displayed to one per drop, however many of them
    // the payload holds.
    bool told = false;
    // The window may close while a question about a column is open.
    const QPointer<TRecordsPropPage> open(this);
    for (int table = 0; table < payload->GetTableCount(); ++table) {
        for (const auto& catalogColumn : payload->GetTable(table)->Columns()) {
            int32_t key = 0;
            // Sorting works on displayed columns only, so the catalog column is looked up among
            // them, and the key found is reused for the sort column.
            TColumnInfo* column =
                model->FindColumn(catalogColumn->GetQualifiedName(), catalogColumn->GetName(), &key);
            if (column == nullptr) {
                if (!told) NoticeFor(this, BuilderIds::IDS_SORT_COLUMN_NOT_DISPLAYED, MB_ICONINFORMATION);
                told = true;
            } else {
                AddSortColumn(column, key, TSortColumn::kAscending, position);
                // Moves on so that dropped columns keep their sequence: two new ones dropped at
                // row 2 land at rows 2 and 3. A negative position names no row and stays as it is.
                if (position >= 0) ++position;
            }
            // Must come before any further use of members or of the model. AddSortColumn respects
            // this too: it returns right after its notice without touching the page.
            if (open == nullptr) return true;
        }
    }
    orderBy_->setFocus();
    UpdateControls();
    NotifyActionChanged();
    return true;
}

bool TRecordsPropPage::OnDeleteSelection() {
    // The focus decides which list the command is for; unless it is in the Order By list, the base
    // class deletes from the display columns.
    if (!orderBy_->hasFocus()) {
        const bool deleted = TSizablePropPage::OnDeleteSelection();
        if (deleted) {
            UpdateControls();
            // Deleting display columns can change the data source name the column list holds, so
            // the Order By list takes it over again.
            orderBy_->dataSourceName = GetColumnList()->dataSourceName;
        }
        return deleted;
    }
    const QList<QListWidgetItem*> selected = orderBy_->selectedItems();
    if (selected.isEmpty() || !IsEditable()) return false;
    // Holding Ctrl skips the question; otherwise any answer but Yes leaves the columns in place.
    const bool ctrl = IsCtrlHeld();
    if (!ctrl && AskFor(this, BuilderIds::IDS_CONFIRM_DELETE_COLUMNS, MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // The keys are collected before anything is removed, because deleting rows shifts the rest and
    // would upset a loop over the selection.
    QList<int32_t> keys;
    for (int index = orderBy_->count() - 1; index >= 0; --index)
        if (orderBy_->item(index)->isSelected()) keys << static_cast<int32_t>(orderBy_->ItemData(index));
    for (int32_t key : keys) RemoveSortColumn(key);
    ReloadSortOrder();
    orderBy_->setFocus();
    return true;
}

// ---- commands ----

void TRecordsPropPage::PageCommand(uint32_t id, CommandUI* state) {
    TRecordsInfo* model = Model();
    // The page handles 600 for the header HTML, 601 for the footer HTML and 602 for the page
    // format; other ids go to the base class.
    if (id < 600 || id > 602) {
        TSizablePropPage::PageCommand(id, state);
        return;
    }
    // A state object means the caller asks whether the command is available, so nothing is carried
    // out.
    if (state != nullptr) {
        state->Enable(true);
        return;
    }
    if (model == nullptr) return;
    if (id == 602) {
        // The dialog opens on a read-only page as well and is told so by the 0.
        COwnedDialog<CPageFormatDlg> dialog(this, IsEditable() ? 1 : 0);
        // The dialog gets a pointer to the model's own page format, so there is nothing to copy
        // back after it is accepted.
        dialog->pageFormat = &model->pageFormat;
        if (dialog.Accepted()) NotifyActionChanged();
    } else if (GetView() != nullptr) {
        GetView()->OpenHtmlWindow(id == 600 ? kListHeaderHtml : kListFooterHtml);
    }
}

void TRecordsPropPage::OnPageActivated() {
    // The page starts without a current column, and the refresh below then blanks the option
    // fields.
    GetColumnList()->clearSelection();
    UpdateControls();
    if (GetView() != nullptr) GetView()->SetHtmlPageSet(kListHeaderHtml);
}

// ---- the specification ----

void TRecordsPropPage::LoadFromSpec(TSearchGroupSpecification* spec) {
    // Kept even when null: StoreToSpec, StoreTexts and LoadTexts test it and then do nothing.
    spec_ = spec;
    TRecordsInfo* model = Model();
    if (spec == nullptr || model == nullptr) return;
    PageFormatFromRecord(spec->ListPageFormat(), model->pageFormat);
    CText text;
    spec->GetMaxRows(text);
    // Text that is empty or not a number leaves this false and gives a maximum of 0. A number too
    // large for the signed field is capped, so "3000000000" becomes 2147483647.
    bool number = false;
    const uint32_t rows = TextToString(text).toUInt(&number);
    model->maximumRows = number ? static_cast<int32_t>(std::min<uint32_t>(rows, INT32_MAX)) : 0;
    model->multiplePages = spec->GetMultiplePages() != 0 ? 1 : 0;

    CListColumnInfoArray records;
    spec->GetListColumns(records);
    // Built aside and moved into the model once the columns are in; its positions follow the
    // stored records.
    TKeyOrder order;
    order.SetCount(int32_t(records.GetCount()));
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        const ListColumnInfoRecord& record = *records.ElementAt(index);
        std::unique_ptr<TColumnInfo> column = ColumnFromRecord(record);
        // The display fields are filled in while the column is still held here, since
        // AddStoredColumn takes it over below.
        column->displayKind = static_cast<int32_t>(record.displayType);
        column->imagePath = column->storedFields.Read(record, &ListColumnInfoRecord::imagePath);
        column->formatKind = static_cast<int32_t>(record.numberFormat);
        column->decimals = column->storedFields.Read(record, &ListColumnInfoRecord::decimals);
        // Reduced to 0 or 1, the values the check box handler writes.
        column->lineBreaks = record.lineBreaks > 0 ? 1 : 0;
        // Keys are handed out anew at loading and are not taken from the record; they tie a column
        // to its list row and its sort column.
        const int32_t key = NewColumnKey();
        order.SetKey(int32_t(index), key);
        AddStoredColumn(*model, std::move(column), key);
    }
    model->columnOrder = std::move(order);

    // A stored sort column whose display column is gone is dropped.
    CSortColumnInfoArray sorts;
    // Sort columns are read after the display columns, because FindColumn can match them only
    // against columns already in the model.
    spec->GetListSortColumns(sorts);
    QList<uint32_t> sortKeys;
    for (uint32_t index = 0; index < sorts.GetCount(); ++index) {
        const SortColumnInfoRecord& record = *sorts.ElementAt(index);
        KeptFields stored;
        const QString owner = stored.Read(record, &SortColumnInfoRecord::qualifier);
        const QString table = stored.Read(record, &SortColumnInfoRecord::table);
        int32_t key = 0;
        // The lookup wants the qualified table name: qualifier "dbo" and table "Orders" give
        // "dbo.Orders", and an empty qualifier gives "Orders" without a leading dot.
        TColumnInfo* column = model->FindColumn(owner.isEmpty() ? table : owner + QLatin1Char('.') + table,
                                                stored.Read(record, &SortColumnInfoRecord::column), &key);
        // A second record for the same column is skipped too, as the key it shares with the
        // display column has room for one sort column.
        if (column == nullptr || model->sortColumns.Find(key) != nullptr) continue;
        // Any stored value other than the ascending one is taken as descending.
        const int32_t direction =
            record.ascending == TSortColumn::kAscending ? TSortColumn::kAscending : TSortColumn::kDescending;
        auto sort = std::make_unique<TSortColumn>(column, key, direction);
        // The fields as read stay with the sort column, because StoreToSpec writes its names
        // through them. The move comes after the last read from stored.
        sort->storedFields = std::move(stored);
        model->sortColumns.Set(key, std::move(sort));
        sortKeys << static_cast<uint32_t>(key);
    }
    model->sortOrder.LoadKeys(sortKeys);
    // The lists are rebuilt once both key orders are complete, as the rows are drawn from them.
    FillLists();
    UpdateControls();
}

void TRecordsPropPage::StoreToSpec() {
    TRecordsInfo* model = Model();
    if (spec_ == nullptr || model == nullptr) return;
    PageFormatRecord format{};
    PageFormatToRecord(model->pageFormat, format);
    spec_->SetListPageFormat(format);
    // A maximum the file lacks reads as 0.
    StoreModelTextUnlessSupplied(QString::number(static_cast<uint32_t>(std::max(model->maximumRows, 0))),
                                 QStringLiteral("0"), *spec_, &TSearchGroupSpecification::GetMaxRows,
                                 &TSearchGroupSpecification::SetMaxRows);
    spec_->SetMultiplePages(model->multiplePages != 0 ? 1 : 0);

    CListColumnInfoArray records;
    // Written in display order, since LoadFromSpec takes the order from the position of the
    // records.
    for (const TColumnInfo* column : model->ColumnsInOrder()) {
        ListColumnInfoRecord record{};
        ColumnToRecord(*column, record);
        record.displayType = static_cast<uint32_t>(column->displayKind);
        column->storedFields.Write(record, &ListColumnInfoRecord::imagePath, column->imagePath);
        record.numberFormat = static_cast<uint32_t>(column->formatKind);
        column->storedFields.Write(record, &ListColumnInfoRecord::decimals, column->decimals);
        record.lineBreaks = column->lineBreaks;
        records.Add(record);
    }
    spec_->SetListColumns(&records);

    CSortColumnInfoArray sorts;
    // Follows sortOrder, so the first record is the first sort criterion again after loading. Keys
    // without a usable sort column are passed over.
    for (int32_t index = 0; index < model->sortOrder.GetCount(); ++index) {
        const TSortColumn* sort = model->sortColumns.Find(model->sortOrder.GetKey(index));
        if (sort == nullptr || sort->column == nullptr) continue;
        SortColumnInfoRecord record{};
        // The names come from the display column, so the record names the column as the model
        // knows it now.
        sort->storedFields.Write(record, &SortColumnInfoRecord::column, sort->column->columnName);
        sort->storedFields.Write(record, &SortColumnInfoRecord::table, sort->column->tableName);
        sort->storedFields.Write(record, &SortColumnInfoRecord::qualifier, sort->column->tableQualifier);
        record.ascending = sort->direction;
        sorts.Add(record);
    }
    spec_->SetListSortColumns(&sorts);
}

void TRecordsPropPage::StoreTexts() {
    TRecordsInfo* model = Model();
    if (spec_ == nullptr || model == nullptr) return;
    CText text;
    // A text that cannot be converted is not set, and the specification keeps the HTML it had;
    // header and footer are decided separately.
    if (CStringToText(model->headerHtml, text)) spec_->SetListHeaderHtml(text);
    if (CStringToText(model->footerHtml, text)) spec_->SetListFooterHtml(text);
}

// Overwrites the HTML in the model, so edits not yet stored with StoreTexts are lost.
void TRecordsPropPage::LoadTexts() {
    TRecordsInfo* model = Model();
    if (spec_ == nullptr || model == nullptr) return;
    CText text;
    spec_->GetListHeaderHtml(text);
    model->headerHtml = TextToString(text);
    spec_->GetListFooterHtml(text);
    model->footerHtml = TextToString(text);
}

// ---- find and replace ----

namespace {

// Null marks a property this page has no field for; ShowFoundText then leaves the page as it is.
QLineEdit* EditOfProperty(int32_t property, QLineEdit* title, QLineEdit* imagePath, QLineEdit* decimals,
                          QLineEdit* limit) {
    switch (property) {
        case kListColumnLabel:
            return title;
        case kListColumnImagePath:
            return imagePath;
        case kListColumnDecimals:
            return decimals;
        case kMaxRows:
            return limit;
        default:
            return nullptr;
    }
}

}  // namespace

bool TRecordsPropPage::GetFindContext(CActionMatch& match, bool fromStart) {
    // Row 0 lies before the first column, as rows count from 1, so a search from the start misses
    // none.
    if (fromStart) {
        match.SetProperty(kListColumnLabel, 0);
        match.SetMatch(0, 0);
        return true;
    }
    const QList<QListWidgetItem*> selected = GetColumnList()->selectedItems();
    // The property's rows count from 1.
    const int row = selected.size() == 1 ? GetColumnList()->row(selected.first()) : 0;
    match.SetProperty(kListColumnLabel, row + 1);
    match.SetMatch(FieldSelectionStart(title_, StoredPropertyText(spec_, kListColumnLabel, row + 1)), 0);
    return true;
}

void TRecordsPropPage::ShowFoundText(const CActionMatch& match) {
    QLineEdit* edit = EditOfProperty(match.GetPropertyId(), title_, imagePath_, decimals_, limitEdit_);
    if (edit == nullptr) return;
    // The maximum belongs to the whole list, so finding text in it leaves the column selection
    // alone.
    if (match.GetPropertyId() != kMaxRows) {
        CColsListBox* list = GetColumnList();
        // Match rows count from 1 and list rows from 0, so row 3 selects item 2. A row the list
        // does not have ends the call before the selection is touched.
        const int row = match.GetRow() - 1;
        if (row < 0 || row >= list->count()) return;
        // The list allows several selected rows, so the old selection is cleared first; otherwise
        // the fields would not show the found column.
        list->clearSelection();
        list->item(row)->setSelected(true);
        // The fields must hold the found column's texts before a range in them is selected.
        UpdateControls();
    }
    edit->setFocus();
    SelectFoundRange(edit, match, StoredPropertyText(spec_, match.GetPropertyId(), match.GetRow()));
}

bool TRecordsPropPage::ReplaceFoundText(const CActionMatch& match, const QString& replacement) {
    QLineEdit* edit = EditOfProperty(match.GetPropertyId(), title_, imagePath_, decimals_, limitEdit_);
    const QList<QListWidgetItem*> selected = GetColumnList()->selectedItems();
    // The fields show the selected column, so with another selection the replacement would end up
    // in the wrong one; it is refused with a message.
    if (selected.size() != 1 || GetColumnList()->row(selected.first()) != match.GetRow() - 1)
        return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    if (!ReplaceFieldSelection(edit, replacement)) return false;
    // Sends the new text through the same handler as typing does, which puts it into the model and
    // reports the change.
    emit edit->textEdited(edit->text());
    return true;
}

// ---- layout ----

// The rows of the options and the matches, each as high as its controls need; the page's least size
// holds them.
TRecordsPropPage::Rows TRecordsPropPage::MeasureRows() const {
    constexpr int kMargin = 9;
    Rows rows;
    rows.height = RowHeight({titleLabel_, title_, display_, imagePath_, format_, decimals_, lineBreaks_,
                             limit_, limitEdit_, noMaximum_, multiplePages_});
    // At least 90 wide, and wider when a label needs it, so that larger fonts do not cut the
    // labels off.
    rows.labelWidth =
        std::max(90, WidestText({titleLabel_, displayLabel_, imagePathLabel_, formatLabel_, decimalsLabel_}) +
                         kMargin / 2);
    rows.listLabel = std::max({16, listLabel_->sizeHint().height(), orderByLabel_->sizeHint().height()});
    rows.listWidth = std::max({GetColumnList()->minimumSizeHint().width(),
                               orderBy_->minimumSizeHint().width(), WidestText({listLabel_, orderByLabel_})});
    rows.third = std::max(
        {limit_->sizeHint().width(), noMaximum_->sizeHint().width(), limitEdit_->minimumSizeHint().width()});
    const int fields = std::max({title_->minimumSizeHint().width(), display_->minimumSizeHint().width(),
                                 format_->minimumSizeHint().width()});
    // The width inside the groups is set by the neediest line: label with field, the three
    // controls side by side, or one of the two check boxes.
    rows.groupContent = std::max({rows.labelWidth + fields, 3 * rows.third, lineBreaks_->sizeHint().width(),
                                  multiplePages_->sizeHint().width()});
    // Six rows: five labelled fields and the line breaks box. With a title of 20 and rows of 24
    // this is 20 + 6 * (24 + 4) + 9 = 197.
    rows.options = GroupTitleHeight(optionsGroup_) + 6 * (rows.height + kMargin / 2) + kMargin;
    // Two rows, the maximum choices and the multiple pages box: with the same sizes 20 + 48 + 18 =
    // 86.
    rows.matches = GroupTitleHeight(matchesGroup_) + 2 * rows.height + 2 * kMargin;
    return rows;
}

QSize TRecordsPropPage::minimumSizeHint() const {
    constexpr int kMargin = 9;
    const Rows rows = MeasureRows();
    // The options take 65 in 100 of the height.
    const int width = 18 + rows.listWidth + 3 * kMargin + rows.groupContent;
    // The added 1 makes up for the rounding down: options of 197 give 19700 / 65 = 303, of which
    // 65 percent is just 196, while 304 gives 197. The 18 is the border that LayOut takes off the
    // height.
    const int height = std::max(rows.options * 100 / 65 + 1, rows.options) + kMargin + rows.matches + 18;
    return {width, height};
}

void TRecordsPropPage::LayOut() {
    constexpr int kMargin = 9;
    const Rows rows = MeasureRows();
    const int kRow = rows.height;
    // Takes 18 off each dimension, the same border that minimumSizeHint adds.
    const int width = this->width() - 22 + 4;
    const int height = this->height() - 22 + 4;
    // The lists take a bit over a third of the page, less where the groups need more of it.
    const int leftWidth =
        std::max(rows.listWidth, std::min(35 * width / 100, width - 3 * kMargin - rows.groupContent));
    // The options group never gets less than its rows need, even if that is more than 65 percent
    // of the height.
    const int upper = std::max(65 * height / 100, rows.options);
    listLabel_->setGeometry(kMargin, kMargin, leftWidth, rows.listLabel);
    const int listTop = kMargin + rows.listLabel + 5;
    // Ends level with the options group, but keeps at least one row's height on a very low page.
    GetColumnList()->setGeometry(kMargin, listTop, leftWidth, std::max(kMargin + upper - listTop, kRow));
    orderByLabel_->setGeometry(kMargin, kMargin + upper + kMargin, leftWidth, rows.listLabel);
    const int orderTop = kMargin + upper + kMargin + rows.listLabel + 5;
    orderBy_->setGeometry(kMargin, orderTop, leftWidth, std::max(height + kMargin - orderTop, kRow));
    const int groupLeft = 2 * kMargin + leftWidth;
    // On a page 618 wide, width is 600; with lists of 210 the groups start at 228 and are 381
    // wide, ending at 609, one margin short of the edge.
    const int groupWidth = std::max(width - leftWidth - kMargin, 4 * kRow);
    optionsGroup_->setGeometry(groupLeft, kMargin, groupWidth, upper);
    const int labelWidth = rows.labelWidth;
    const int left = groupLeft + kMargin;
    const int fieldWidth = std::max(groupWidth - labelWidth - 2 * kMargin, kRow);
    int top = kMargin + GroupTitleHeight(optionsGroup_);
    // Each pair moves top down by one row and half a margin, so the line breaks box below lands in
    // the sixth row that MeasureRows allowed for.
    for (auto [label, field] : {std::pair<QWidget*, QWidget*>{titleLabel_, title_},
                                {displayLabel_, display_},
                                {imagePathLabel_, imagePath_},
                                {formatLabel_, format_},
                                {decimalsLabel_, decimals_}}) {
        label->setGeometry(left, top, labelWidth, kRow);
        field->setGeometry(left + labelWidth, top, fieldWidth, kRow);
        top += kRow + kMargin / 2;
    }
    lineBreaks_->setGeometry(left, top, groupWidth - 2 * kMargin, kRow);
    // Follows the options group as it was placed. Qt's bottom() is the last pixel row inside the
    // rectangle, so the visible gap is one less than the margin.
    const int matchesTop = optionsGroup_->geometry().bottom() + kMargin;
    const int matchesTitle = GroupTitleHeight(matchesGroup_);
    matchesGroup_->setGeometry(groupLeft, matchesTop, groupWidth, rows.matches);
    // Three equal columns for the limit, its field and "No Maximum", never narrower than the
    // widest of them needs.
    const int third = std::max((groupWidth - 2 * kMargin) / 3, rows.third);
    limit_->setGeometry(left, matchesTop + matchesTitle, third, kRow);
    limitEdit_->setGeometry(left + third, matchesTop + matchesTitle, third, kRow);
    noMaximum_->setGeometry(left + 2 * third, matchesTop + matchesTitle, third, kRow);
    multiplePages_->setGeometry(left, matchesTop + matchesTitle + kRow + kMargin / 2,
                                groupWidth - 2 * kMargin, kRow);
}
