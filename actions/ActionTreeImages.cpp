// The node images of the action tree and the changes the action editors make to them.

#include "actions/ActionImages.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTypes.h"

#include <QIcon>
#include <vector>

namespace {

constexpr int32_t kCommitImage = 16;
constexpr int32_t kRollbackImage = 18;

// The File editor's mode codes and the images they give.
constexpr struct {
    int32_t modeCode;
    int32_t image;
} kFileModeImages[] = {{422, 26}, {33074, 28}, {33076, 30}};

// One icon per node image, shared by every node that shows it.
const QIcon& NodeIcon(int32_t image) {
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> made;
        for (int32_t index = 0; index < kNodeImageCount; ++index) made.emplace_back(NodeImage(index));
        return made;
    }();
    return icons[size_t(image >= 0 && image < kNodeImageCount ? image : 0)];
}

}  // namespace

void CActionTreeCtrl::SetNodeImages(QTreeWidgetItem* node, int32_t image, int32_t selectedImage) {
    node->setData(kActionColumn, kImageRole, image);
    node->setData(kActionColumn, kSelectedImageRole, selectedImage);
    // The icon gives the row its layout; the delegate paints the image itself.
    node->setIcon(kActionColumn, NodeIcon(image));
}

void CActionTreeCtrl::SetEndTransactionImage(QTreeWidgetItem* node, bool commit) {
    if (node == nullptr) return;
    const int32_t image = commit ? kCommitImage : kRollbackImage;
    SetNodeImages(node, image, image);
}

void CActionTreeCtrl::SetFileActionImage(QTreeWidgetItem* node, int32_t modeCode) {
    if (node == nullptr || !IsEditable(1)) return;
    for (const auto& mode : kFileModeImages) {
        if (mode.modeCode == modeCode) SetNodeImages(node, mode.image, mode.image);
    }
}

void CActionTreeCtrl::SetTypeImage(QTreeWidgetItem* node, int32_t type) {
    const int32_t image = ActionTypeImage(type);
    if (node == nullptr || image == 0 || !IsEditable(0)) return;
    SetNodeImages(node, image, image);
}
