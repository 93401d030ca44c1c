#pragma once

#include "actions/ActionWindow.h"
#include "actions/DestinationTreeCtrl.h"
#include "platform/BackgroundWork.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class TBranchSpecification;
class TQueryDocument;

// The editor of the Branch action: the destination file ("(Current)", the project's application files,
// files chosen before, "Other..."), the destination action in a tree of that file's actions, where the
// file lies on the server, and whether the run returns afterwards. Another file is read from disk, off the UI
// thread, each time its tree is filled; the tree fills once the read ends.
class CBranchActionWindow : public CActionWindow {
  public:
    enum : int {
        kActionLabel = 1492,
        kTree = 1469,
        kFileLabel = 1493,
        kFileList = 1468,
        kServerGroup = 1494,
        kSameFolderButton = 1486,
        kOtherPathButton = 1487,
        kServerPathEdit = 1488,
        kReturnCheck = 1575,
    };
    // What "Same as this file's" puts before the file name on the server.
    static constexpr char kSameFolderPrefix[] = "<@CGIPATH><@APPFILEPATH>";

    explicit CBranchActionWindow(QWidget* parent = nullptr);
    ~CBranchActionWindow() override;

    CDestinationTreeCtrl& Tree() { return tree_; }
    QComboBox* FileList() const { return fileList_; }
    // The full paths behind the file entries between "(Current)" and "Other...".
    const QStringList& ListedFiles() const { return listed_; }

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
    int32_t SaveAction() override;
    void RefreshFromAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;

    void OnFileChosen();
    // While another file is read for the tree.
    bool IsReadingTarget() const { return targetRead_.IsRunning(); }
    // The destination's action in its file's Actions window, that file opened first when needed.
    void GoToDestination();
    std::vector<MenuItem> ContextMenu() const;

    // The part after the last "/" or "\".
    static QString FileNameOf(const QString& path);

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // What reading a destination file gave: made off the UI thread, judged on it.
    struct TargetRead {
        QString path;
        bool opened = false;
        int16_t status = 0;
        // Null when the file was refused.
        std::shared_ptr<TQueryDocument> document;
    };
    using TargetStep = std::function<void(const TargetRead&)>;
    // kQuiet: a refusal is not told; kTell: it is; kMayAsk: a missing file is also asked and looked for.
    enum class TargetMessages { kQuiet, kTell, kMayAsk };
    static void ReadTargetFile(TargetRead& read, const CStopFlag& stop);
    // Reads the file off the UI thread, in place of any read under way; then runs with what was read (the
    // file chosen in place of a missing one) once the file was judged, the file list back on the target's
    // entry when it was refused, unless the window closed first.
    void ReadTarget(const QString& path, TargetMessages messages, TargetStep then);
    void JudgeTargetRead(TargetRead& read, TargetMessages messages, const TargetStep& then);
    // Items for the actions of the read file, which hands them its specifications; one item of the
    // destination's name for no file.
    std::vector<std::unique_ptr<CActionItem>> MakeDestinationItems(TQueryDocument* document) const;
    // The file-open dialog of application files, the message switches off while it is open.
    bool ChooseFile(QString& path);
    void FillFileList();
    // Fills the tree with the actions of the chosen entry's file (the known read when it is of that file,
    // else a quiet read), then runs after.
    void FillDestinationTree(const TargetRead& known, const std::function<void()>& after);
    // The stored target's entry chosen in the list, then also its tree filled.
    void ShowStoredEntry();
    void ShowStoredTarget(const TargetRead& read);
    void ShowChosenFile(const QString& kept, const TargetRead& read);
    void UpdateServerPathControls();
    // The destination name saving stores: the chosen node's, or the kept name the tree has no node for.
    QString DestinationToStore() const;
    // 0 for this file (or no path), 1 + the listed position, -1 for none.
    int EntryIndex(const QString& path) const;
    QString EntryPath(int index) const;
    int OtherEntry() const;
    QString OwnPath() const;
    bool IsOwnFile(const QString& path) const;
    bool IsProjectFile(const QString& path) const;
    QStringList ProjectApplicationFiles() const;
    void AddExtraFile(const QString& path);
    void SelectEntry(const QString& path);
    // None when the window closed while the box was open.
    std::optional<int> Ask(ResourceId textId, uint32_t style, const QString& argument, int32_t& switchValue);
    void SetSwitches(int32_t on);
    struct Rows {
        int groupTitle, group, treeTop, belowTree;
    };
    Rows MeasureRows() const;
    void LayoutControls();

    int32_t askSwitch_ = 1;
    int32_t runOnlySwitch_ = 1;
    int32_t formatSwitch_ = 1;
    // Whether the user changed the server-path controls since the action was shown.
    bool serverPathEdited_ = false;
    QString targetPath_;
    QString destinationName_;
    QStringList listed_;
    QStringList extra_;
    QLineEdit* serverPathEdit_;
    CDestinationTreeCtrl tree_;
    QRadioButton* sameFolderButton_;
    QRadioButton* otherPathButton_;
    QButtonGroup* serverGroup_;
    QComboBox* fileList_;
    QCheckBox* returnCheck_;
    TBranchSpecification* specification_ = nullptr;
    CBackgroundWork targetRead_;
};
