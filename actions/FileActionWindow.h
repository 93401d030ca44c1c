#pragma once

#include "actions/ActionWindow.h"

#include <QPointer>
#include <initializer_list>

class QButtonGroup;
class QComboBox;
class TFileQuerySpecification;

// The editor of the File action: the operation (Read, Write, Delete) and the file, and below them only
// the controls of the chosen operation. Values of the other operations stay in their hidden controls
// while the window is open but are not stored.
class CFileActionWindow : public CActionWindow {
  public:
    enum Operation : int { kRead = 0, kWrite = 1, kDelete = 2 };
    enum Range : int { kEntireFile = 0, kFirstBytes = 1, kLastBytes = 2, kBytesThrough = 3 };
    enum IfExists : int { kAppend = 0, kOverwrite = 1, kError = 2 };
    // Control ids of the form.
    enum : int {
        kOperationList = 1216,
        kFileEdit = 1506,
        kWriteFileCombo = 1540,
        kReadGroup = 1536,
        kEntireFileButton = 1507,
        kFirstButton = 1508,
        kLastButton = 1509,
        kBytesButton = 1510,
        kFirstCountEdit = 1511,
        kLastCountEdit = 1512,
        kFromEdit = 1513,
        kThroughCombo = 1539,
        kStoreVariableEdit = 1519,
        kDataEdit = 1521,
        kAppendButton = 1522,
        kOverwriteButton = 1523,
        kErrorButton = 1524,
        kTypeEdit = 1529,
        kCreatorEdit = 1530,
        kFileNameVariableEdit = 1531,
    };

    explicit CFileActionWindow(QWidget* parent = nullptr);
    ~CFileActionWindow() override;

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    // What the operation's fields show: a read shows its range in the edits of its counts, never the marks
    // between them; a write to the temporary file shows an entry of the list, never the stored tag.
    bool ShowsFoundText(const CActionMatch& match) const override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;

    // The stored text of a range to read, and the choice and texts it loads as.
    struct RangeFields {
        int range = kEntireFile;
        QString first, last, from, through;
    };
    static QString EncodeRange(const RangeFields& fields);
    static RangeFields DecodeRange(const QString& text);

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* Control(int id) const;
    int CurrentOperation() const;
    bool IsTemporaryFileChosen() const;
    bool FileComboHasFocus() const;
    void UpdateVisibility();
    void SetLabelBuddies(int visibleFlag);
    void LayoutControls();
    static void EncloseBelow(QWidget* group, std::initializer_list<const QWidget*> lowest, int margin);
    void Changed();
    void MirrorFileName(int fromId, const QString& text);
    // The edit of a find property that the operation shows; the file name is in the Write combo box's
    // field while 1506 is hidden.
    QWidget* EditOfProperty(int32_t property) const;
    // The field that shows the property's stored text at the position, and the bytes of that text it shows.
    struct ShownPart {
        QWidget* field = nullptr;
        int32_t begin = 0;
        int32_t end = 0;
    };
    ShownPart PartShowing(int32_t property, int32_t position) const;
    void LoadRead();
    void LoadWrite();

    QComboBox* operationList_ = nullptr;
    QPointer<QComboBox> writeFileCombo_;
    QComboBox* throughCombo_ = nullptr;
    QButtonGroup* rangeGroup_ = nullptr;
    QButtonGroup* ifExistsGroup_ = nullptr;
    TFileQuerySpecification* specification_ = nullptr;
    bool loading_ = false;
    // The read range as the editor showed it; empty when the action was not loaded as a Read.
    QString shownRange_;
};
