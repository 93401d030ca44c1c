#pragma once

#include <QFont>
#include <QString>
#include <QToolBar>

class QComboBox;
class QLabel;

// The SQL Query window's toolbar: Set Data Source, the data source's name, the Max Matches box and the
// Connect, Disconnect, Commit, Rollback and Execute buttons. The buttons are the program's command actions,
// so they run and update through the active window's command chain.
class CSQLQueryToolBar : public QToolBar {
  public:
    explicit CSQLQueryToolBar(QWidget* parent = nullptr);

    // "None" (and any name equal to it) shows in italics.
    void SetDataSourceLabel(const QString& text);
    QString DataSourceLabel() const;
    bool IsLabelItalic() const;
    QString GetMaxMatchesText() const;
    QComboBox* MaxMatchesBox() const { return maxMatches_; }

  private:
    void AddSlot(int slot);

    QLabel* dataSource_ = nullptr;
    QLabel* maxMatchesLabel_ = nullptr;
    QComboBox* maxMatches_ = nullptr;
    QFont italicFont_;
    QFont normalFont_;
};
