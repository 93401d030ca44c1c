#pragma once

#include "browser/common/DataSourceDescriptor.h"

#include <QDialog>

class CBitmapListBox;
class CDataSourceView;
class QPushButton;

// "Data Source Selection": the data sources of the Data Sources pane, each with the image of its kind. OK
// takes the selected one, after its login when the pane must ask for one; the descriptor then describes it.
class CDataSourceDlg : public QDialog {
  public:
    // Without a pane the list is empty and OK stays refused.
    CDataSourceDlg(CDataSourceView* view, QWidget* parent = nullptr);

    // The preselection on entry, the choice after OK.
    CDSPref& Descriptor() { return descriptor_; }
    CBitmapListBox* List() const { return list_; }
    QPushButton* OkButton() const { return ok_; }

    // Fills the list and preselects; runs when first shown.
    void OnInitDialog();
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void MakeOkDefault(bool ok);

    CDataSourceView* view_;
    CDSPref descriptor_;
    CBitmapListBox* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool initialized_ = false;
};

// Lets the user choose a data source of the pane for the target, preselecting the target when set, else
// the fallback when set: IDOK with the choice in the target, or 0 with the target as it was (also for a
// null target, without showing anything).
int ChooseDataSource(const CDSPref* fallback, CDSPref* target, CDataSourceView* view,
                     QWidget* parent = nullptr);
