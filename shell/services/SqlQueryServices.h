#pragma once

class IActionItem;

// The SQL Query window as the shell and the action tree see it: the query tool implements it on the view
// of the SQL Query document.
class ISqlQueryWindow {
  public:
    virtual ~ISqlQueryWindow() = default;

    // Shows the SQL of a database action, ready to run.
    virtual void ShowActionSql(IActionItem* item) = 0;
};
