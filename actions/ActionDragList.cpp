/*
 * Turns a list of actions into a self-contained block of bytes and back, and passes that block
 * through the system clipboard. Each action goes out as plain fields on a QDataStream plus one
 * byte array per specification, which the specification fills by writing itself into a file object
 * held in memory. Reading runs the same steps in reverse and gives up the whole list as soon as
 * one item fails. WriteItem and ReadItem must keep the same fields in the same order, and a change
 * of that layout needs a new snapshot version, since FromBytes turns away a version other than its
 * own.
 */
#include "actions/ActionDragList.h"

#include "actions/ActionItem.h"
#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/QuerySpecification.h"
#include "model/SpecificationFactory.h"
#include "platform/Clipboard.h"

#include <QDataStream>
#include <QIODevice>
#include <cstring>

namespace {

using namespace model_status;

constexpr quint32 kSnapshotMagic = 0x56414354;  // "VACT"
constexpr quint32 kSnapshotVersion = 1;
// An action has at most two containers.
constexpr quint32 kMostContainers = 2;
// Fixed, so that writer and reader encode strings, rectangles and byte arrays alike even when they
// run on different Qt releases.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// A file object over bytes in memory: a specification is written into it and read back from it with the
// same items as in an application file.
class CMemoryFile : public TDiskFile {
  public:
    explicit CMemoryFile(QByteArray bytes = {}) : bytes_(std::move(bytes)) {}
    const QByteArray& Bytes() const { return bytes_; }

    uint32_t GetLength() override { return static_cast<uint32_t>(bytes_.size()); }
    // The offset is not checked here: from a position past the end a read fails, while a write
    // grows the buffer to reach it.
    int16_t Seek(uint32_t /*tag*/, uint32_t offset) override {
        position_ = offset;
        return kOk;
    }
    int16_t ReadBytes(uint32_t count, void* bytes) override {
        // Position is compared first, so the subtraction cannot wrap below zero. With 10 bytes and
        // position 8, a count of 3 fails because 2 are left, and the position stays where it was.
        if (bytes == nullptr || position_ > GetLength() || count > GetLength() - position_) return kFailed;
        std::memcpy(bytes, bytes_.constData() + position_, count);
        position_ += count;
        return kOk;
    }
    int16_t WriteBytes(uint32_t count, const void* bytes) override {
        if (bytes == nullptr) return kFailed;
        // Grows only by what passes the end: 4 bytes written at position 8 of 10 make the length
        // 12.
        if (position_ + count > GetLength()) bytes_.resize(static_cast<qsizetype>(position_ + count));
        std::memcpy(bytes_.data() + position_, bytes, count);
        position_ += count;
        return kOk;
    }

  private:
    QByteArray bytes_;
    uint32_t position_ = 0;
};

// The specification as its head record followed by its items.
QByteArray SpecificationBytes(TQuerySpecification& specification) {
    CMemoryFile file;
    // The items start right behind the space for the head record. The head goes to offset 0 last,
    // because Write completes it while storing the items.
    uint32_t position = kHeadRecordSize;
    HeadRecord head;
    CWriteStatus status;
    status.Note(specification.Write(&file, position, head));
    status.Note(head.Write(file, 0));
    return status.Get() == kOk ? file.Bytes() : QByteArray();
}

TQuerySpecification* SpecificationFromBytes(const QByteArray& bytes) {
    CMemoryFile file(bytes);
    HeadRecord head;
    if (head.Read(file, 0) != kOk) return nullptr;
    // The type in the head picks the class to create. The smart pointer frees the object if Read
    // fails, and release hands it to the caller at the end.
    std::unique_ptr<TQuerySpecification> specification(CreateSpecification(head.type));
    if (specification == nullptr) return nullptr;
    CText name;
    head.GetName(name);
    specification->SetName(name);
    if (specification->Read(&file, head) != kOk) return nullptr;
    return specification.release();
}

void WriteItem(QDataStream& out, const CActionItem& item) {
    // The casts fix the width of each field, so that the variables in ReadItem take up exactly the
    // same bytes.
    out << qint32(item.GetType()) << item.GetName() << item.GetParentName() << item.GetPreviousSiblingName()
        << quint8(item.IsExpanded()) << quint16(item.GetAttributeBits()) << qint32(item.newAction)
        << item.editorFrameRect << item.htmlFrameRect;
    TQuerySpecification* specification = item.GetSpecification();
    out << (specification != nullptr ? SpecificationBytes(*specification) : QByteArray());
    out << quint32(item.GetContainerCount());
    for (int32_t i = 0; i < item.GetContainerCount(); ++i) out << SpecificationBytes(*item.GetContainer(i));
}

std::unique_ptr<CActionItem> ReadItem(QDataStream& in) {
    qint32 type = 0;
    QString name, parentName, previousSiblingName;
    quint8 expanded = 0;
    quint16 attributeBits = 0;
    qint32 newAction = 0;
    QRect editorRect, htmlRect;
    QByteArray specificationBytes;
    quint32 containerCount = 0;
    in >> type >> name >> parentName >> previousSiblingName >> expanded >> attributeBits >> newAction >>
        editorRect >> htmlRect >> specificationBytes >> containerCount;
    // QDataStream keeps its first error, so one check covers the whole chain above. The count is
    // checked before the loop trusts it.
    if (in.status() != QDataStream::Ok || containerCount > kMostContainers) return nullptr;
    auto item = std::make_unique<CActionItem>(type, name);
    if (!specificationBytes.isEmpty()) {
        TQuerySpecification* specification = SpecificationFromBytes(specificationBytes);
        if (specification == nullptr) return nullptr;
        item->SetSpecification(specification);
    }
    for (quint32 i = 0; i < containerCount; ++i) {
        QByteArray bytes;
        in >> bytes;
        TQuerySpecification* container =
            in.status() == QDataStream::Ok ? SpecificationFromBytes(bytes) : nullptr;
        if (container == nullptr) return nullptr;
        item->AddContainer(container);
    }
    item->SetParentName(parentName);
    item->SetPreviousSiblingName(previousSiblingName);
    // Has to follow SetSpecification, because SetExpanded also writes the flag into the
    // specification the item holds.
    item->SetExpanded(expanded != 0);
    item->SetAttributeBits(attributeBits);
    item->newAction = newAction;
    item->editorFrameRect = editorRect;
    item->htmlFrameRect = htmlRect;
    return item;
}

}  // namespace

CActionDragList::CActionDragList(QObject* parent) : QObject(parent) {}

CActionDragList::~CActionDragList() = default;

void CActionDragList::Clear() {
    dropPoint = QPoint();
    openFlag = 0;
    items_.clear();
}

void CActionDragList::AddClone(const CActionItem& item) {
    items_.push_back(item.Clone());
}

void CActionDragList::Add(std::unique_ptr<CActionItem> item) {
    if (item != nullptr) items_.push_back(std::move(item));
}

CActionItem* CActionDragList::GetAt(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

QByteArray CActionDragList::ToBytes() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << kSnapshotMagic << kSnapshotVersion << quint32(items_.size());
    for (const auto& item : items_) WriteItem(out, *item);
    return bytes;
}

bool CActionDragList::FromBytes(const QByteArray& bytes) {
    // Also resets the drop point and the open flag, so those must be set after this call.
    Clear();
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kSnapshotMagic || version != kSnapshotVersion)
        return false;
    // Each item takes well over one byte: a count beyond the bytes left is damage, not a reason to allocate.
    if (count > static_cast<quint32>(bytes.size())) return false;
    for (quint32 i = 0; i < count; ++i) {
        std::unique_ptr<CActionItem> item = ReadItem(in);
        if (item == nullptr) {
            Clear();
            return false;
        }
        items_.push_back(std::move(item));
    }
    return true;
}

void PutActionsOnClipboard(const CActionDragList& list) {
    SetClipboardData(MimeFormats::kActions, list.ToBytes());
}

std::unique_ptr<CActionDragList> ActionsFromClipboard() {
    auto list = std::make_unique<CActionDragList>();
    const QByteArray bytes = ClipboardData(MimeFormats::kActions);
    // The result needs no check: a failed read leaves the list empty, the same as a clipboard
    // without actions.
    if (!bytes.isEmpty()) list->FromBytes(bytes);
    return list;
}

// Reads the whole snapshot, so bytes that do not parse count as no actions.
bool ClipboardHoldsActions() {
    return ActionsFromClipboard()->GetCount() > 0;
}
