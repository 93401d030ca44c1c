#pragma once

#include "browser/common/CatalogInfo.h"
#include "controls/DragandDropListBox.h"
#include "platform/WindowMessages.h"

#include <QDialog>
#include <memory>

class QComboBox;

// A list of the Select Tables dialog: its drags carry only the drop point, which the dialog reads; the
// delete key asks the dialog to remove the selection.
class CSetTableListBox : public CDragandDropListBox {
  public:
    explicit CSetTableListBox(QWidget* parent = nullptr);

    std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl) override;
    int DeleteSelection(uint32_t confirmTextId) override;
    // The entries, in list order.
    QStringList Entries() const;
};

// "Select Tables": the user moves tables from the available list (filtered by owner and type) to the use
// list. The choice is remembered per data source and preselected the next time; on OK the chosen tables
// move out of the caller's list into a new list the caller receives.
class CSelectTablesDlg : public QDialog, public IMessageHandler {
  public:
    // The record name is the data-source name the choice is remembered under; user and password are kept
    // for the caller.
    CSelectTablesDlg(const QString& recordName, const QString& user, const QString& password,
                     QWidget* parent = nullptr);

    // The tables offered (not owned); set before the dialog runs.
    void SetTables(TableList* tables) { tables_ = tables; }
    // After OK: the chosen tables (possibly none); null otherwise.
    std::unique_ptr<TableList> TakeChosenTables() { return std::move(chosen_); }

    // Fills the filters and the lists and restores the remembered choice; runs when first shown.
    void OnInitDialog();
    // The tables passing the filters that are not in the use list.
    void FillAvailableList();
    // Moves the selected available entries to the use list.
    void MoveSelectedToUseList();
    // Removes the selected entries of the use list; they reappear as available.
    void RemoveSelectedFromUseList();
    void accept() override;

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    CSetTableListBox* AvailableList() const { return available_; }
    CSetTableListBox* UseList() const { return use_; }
    QComboBox* OwnerFilter() const { return ownerFilter_; }
    QComboBox* TypeFilter() const { return typeFilter_; }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillFilters();
    void RestoreChoice();
    // The list with the dialog's focus; null when neither has it.
    CSetTableListBox* FocusedList() const;
    void OnDrop(const QPoint& screenPoint);

    QString recordName_;
    QString user_;
    QString password_;
    TableList* tables_ = nullptr;
    std::unique_ptr<TableList> chosen_;
    bool initialized_ = false;
    CSetTableListBox* use_;
    CSetTableListBox* available_;
    QComboBox* typeFilter_;
    QComboBox* ownerFilter_;
};
