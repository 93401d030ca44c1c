// Where the builders' models meet their windows: the key order read from a list box and the status-bar line
// after a build. Kept apart from the models, which link without the controls and the frame windows.

#include "builders/BuilderActions.h"
#include "builders/KeyOrder.h"
#include "builders/resources/BuilderIds.h"
#include "controls/DragandDropListBox.h"
#include "platform/MdiFrameWindow.h"
#include "platform/Resources.h"
#include "platform/WindowMessages.h"

int32_t TKeyOrder::LoadFromListBox(const CDragandDropListBox& listBox) {
    QList<uint32_t> keys;
    for (int i = 0; i < listBox.count(); ++i) keys.append(listBox.ItemData(i));
    return LoadKeys(keys);
}

void ShowBuildOutcome(const QStringList& builtActions) {
    auto* frame = dynamic_cast<MdiFrameWindow*>(MainWindow());
    if (frame == nullptr) return;
    frame->SetPaneText(0, builtActions.isEmpty() ? LoadResourceString(BuilderIds::IDS_NOTHING_BUILT)
                                                 : LoadResourceString(BuilderIds::IDS_ACTIONS_BUILT)
                                                       .arg(builtActions.size())
                                                       .arg(builtActions.join(QStringLiteral(", "))));
}
