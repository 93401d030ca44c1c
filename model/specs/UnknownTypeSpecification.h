#pragma once

#include <cstdint>
#include <vector>

#include "model/QuerySpecification.h"

// An action whose type code this program does not know (written by a later version, say). It keeps its type
// code and every item it cannot read, and writes them back unchanged, so that opening and saving a file never
// turns such an action into another kind or drops its contents. The base items (name, texts, assignments,
// flags) are read and edited as for any action.
class TUnknownTypeSpecification : public TQuerySpecification {
  public:
    explicit TUnknownTypeSpecification(uint32_t typeCode);

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;

  private:
    struct KeptItem {
        uint32_t tag;
        std::vector<uint8_t> bytes;
        bool operator==(const KeptItem&) const = default;
    };

    // The items it cannot read, in file order; the writer puts each back where the file held it.
    std::vector<KeptItem> keptItems_;
};
