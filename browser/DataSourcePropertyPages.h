#pragma once

#include "shell/PropertyPage.h"

#include <QString>
#include <cstdint>

class CColumnInfo;
class CDataSourceView;
class CDSInfo;
class CDSPref;
class CTableInfo;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Base of the pages of a data source in the Properties bar: they show the Data Sources pane's record of
// the selected data source, owned by the pane.
class CPropertyDataSourcePageBase : public CPropertyDlgPage {
  public:
    explicit CPropertyDataSourcePageBase(ResourceId templateId) : CPropertyDlgPage(templateId, 0) {}

    // Either may be null.
    virtual void SetObject(CDSInfo* descriptor, CDataSourceView* view);
    CDSInfo* Descriptor() const { return descriptor_; }
    BarSize GetBarSize() const override { return BarSize::DataSource; }

  protected:
    CDSInfo* descriptor_ = nullptr;
    CDataSourceView* view_ = nullptr;
};

// General: name, kind and the driver (ODBC) or host of the data source, and Modify.
class CPropertyDataSourcePage1 : public CPropertyDataSourcePageBase {
  public:
    CPropertyDataSourcePage1();
    void SetObject(CDSInfo* descriptor, CDataSourceView* view) override;
    bool OnSetActive() override;
    void UpdateControls() override;

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    QString name_;
    QString type_;
    QString host_;
    bool driver_ = false;
    QLabel* nameText_ = nullptr;
    QLabel* typeText_ = nullptr;
    QLabel* hostLabel_ = nullptr;
    QLabel* hostText_ = nullptr;
    QPushButton* modify_ = nullptr;
};

// The login pages: the record changes at every edit, the stored settings once, when the page is left or
// another data source is given to it.
class CPropertyLoginPageBase : public CPropertyDataSourcePageBase {
  public:
    explicit CPropertyLoginPageBase(ResourceId templateId) : CPropertyDataSourcePageBase(templateId) {}
    // Stores the pending changes for the data source shown so far, then shows the new one.
    void SetObject(CDSInfo* descriptor, CDataSourceView* view) override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    void UpdateControls() override;
    bool IsModified() const { return modified_ != 0; }

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;
    // The record's flag and logins into the fields, and back.
    virtual void LoadFields(const CDSPref& descriptor) = 0;
    virtual void StoreFields(CDSPref& descriptor) const = 0;

    int flag_ = 1;
    QString user_;
    QString password_;

  private:
    void StoreIfModified();
    void OnEdited();

    int32_t modified_ = 0;
    QCheckBox* flagBox_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
};

// Development: whether the pane asks for the login, and the login the editor connects with.
class CPropertyDataSourcePage2 : public CPropertyLoginPageBase {
  public:
    CPropertyDataSourcePage2();

  protected:
    void LoadFields(const CDSPref& descriptor) override;
    void StoreFields(CDSPref& descriptor) const override;
};

// Deployment: the login the server is to use, or the development one.
class CPropertyDataSourcePage3 : public CPropertyLoginPageBase {
  public:
    CPropertyDataSourcePage3();

  protected:
    void LoadFields(const CDSPref& descriptor) override;
    void StoreFields(CDSPref& descriptor) const override;
};

// A table's name, owner and type; nothing to edit.
class CPropertyTablePage : public CPropertyDlgPage {
  public:
    CPropertyTablePage();
    void SetTable(const CTableInfo* table);
    BarSize GetBarSize() const override { return BarSize::Table; }

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    QString name_;
    QString owner_;
    QString type_;
    QLabel* nameText_ = nullptr;
    QLabel* ownerText_ = nullptr;
    QLabel* typeText_ = nullptr;
};

// A column: its catalog facts, its key flag (kept by the pane) and its field title (kept in the preferences
// file, where the builders find it).
class CPropertyColumnPage : public CPropertyDlgPage {
  public:
    CPropertyColumnPage();
    // Without a column the page keeps its texts and ignores its controls.
    void SetColumn(CDataSourceView* view, CColumnInfo* column);
    CColumnInfo* Column() const { return column_; }
    void UpdateControls() override;

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    void OnPrimaryKeyClicked();
    void OnTitleEdited();

    CDataSourceView* view_ = nullptr;
    CColumnInfo* column_ = nullptr;
    QString length_;
    QString name_;
    QString type_;
    QString title_;
    QString nulls_;
    int primaryKey_ = 0;
    QLabel* nameText_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QLabel* lengthText_ = nullptr;
    QLabel* typeText_ = nullptr;
    QCheckBox* keyBox_ = nullptr;
    QLabel* nullsText_ = nullptr;
};

// The name of a column type code ("Default Type" for an unknown one).
QString ColumnTypeName(int32_t typeCode);
