#pragma once

#include <QString>
#include <optional>

class CActionItem;

// Where a Branch action continues: an action of the file itself (no file) or of another file.
struct BranchTarget {
    QString file;  // full local path; empty for the file the action belongs to
    QString action;
};

// The destination of a Branch item; none for other items. A destination file equal to the path of the
// item's own document (not empty) counts as the document itself.
std::optional<BranchTarget> BranchTargetOf(const CActionItem& item, const QString& documentPath);
// "action" or "file:action"; empty when the destination action is not set.
QString BranchTargetLabel(const BranchTarget& target);
// The label as a one-line tip of at most 80 characters, cut with "..." when longer than 77.
QString BranchTargetTip(const BranchTarget& target);
