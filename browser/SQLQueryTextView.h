#pragma once

#include "platform/ModelText.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "shell/services/SqlQueryServices.h"

#include <QPlainTextEdit>
#include <QString>

class CSQLQueryWindow;

// The SQL text of the query tool: a plain-text edit with an insert and an overtype mode (Insert switches;
// Shift+Insert pastes), word selection on double-click that counts "_" and every non-ASCII character as
// part of a word, and a caret that follows an action dragged over it to the last line. Its texts at the
// interface use CR LF line ends.
class CSQLQueryTextView : public View, public ISqlQueryWindow, public IMessageHandler {
  public:
    explicit CSQLQueryTextView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void ShowActionSql(IActionItem* item) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    QPlainTextEdit* Edit() const { return edit_; }
    // The selection when there is one, else the whole text.
    QString GetQueryText() const;
    bool IsEmpty() const;
    // On a new line of its own, selected and scrolled into view; nothing for an empty text. Text that came
    // in windows-1252 makes the whole SQL text go back in that encoding.
    void AppendQueryText(const QString& text, TextEncoding encoding = TextEncoding::Utf8);
    TextEncoding Encoding() const { return encoding_; }
    // Replaces the selection (or inserts at the caret) when the point (screen coordinates) lies in the text.
    void InsertDroppedNames(const QString& names, const QPoint& screenPoint);
    bool IsInsertMode() const { return !edit_->overwriteMode(); }
    // Selects the word at the start of the selection, or the single character there.
    void SelectWordAtCaret();
    // While an action is dragged over the text the caret waits at the start of its last line.
    void MoveCaretToLastLine();

  private:
    CSQLQueryWindow* Window() const;
    void RegisterCommands();
    void OpenFind(bool replace);

    QPlainTextEdit* edit_;
    TextEncoding encoding_ = TextEncoding::Utf8;
};
