#pragma once

#include "platform/Resources.h"

#include <QPixmap>
#include <QSize>
#include <cstdint>

// The pictures of the action tree, drawn by the program itself once, on first use: the node image list,
// the attribute icons of the Attributes column and the data-source icons of the Data Source column.
namespace ActionImageIds {
// The node images: two per action type from index 2 (the type's image and its selected image), the file
// at the root as 0 and 1, and the variants of End Transaction (14 to 18) and File (24 to 30).
inline constexpr ResourceId IDB_NODE_IMAGES = 389;
inline constexpr ResourceId IDB_RESULTS_HTML = 132;
inline constexpr ResourceId IDB_NO_RESULTS_HTML = 133;
inline constexpr ResourceId IDB_ERROR_HTML = 134;
inline constexpr ResourceId IDB_PUSH = 437;
inline constexpr ResourceId IDB_DAL_DATA_SOURCE = 364;
inline constexpr ResourceId IDB_OCI_DATA_SOURCE = 325;
inline constexpr ResourceId IDB_DATA_SOURCE = 130;
}  // namespace ActionImageIds

inline constexpr int32_t kNodeImageCount = 60;
inline constexpr QSize kNodeImageSize{16, 18};
inline constexpr int kSmallIconSize = 16;

// Node image of the index; an index outside the list gives image 0.
const QPixmap& NodeImage(int32_t index);
// One of the 16-by-16 attribute and data-source icons; a null pixmap for any other id.
const QPixmap& ActionIcon(ResourceId id);
// The data-source icon of a data-source kind code ('dal ', 'oci ', any other).
ResourceId DataSourceIconId(uint32_t kind);
