#include "actions/ActionImages.h"
#include "actions/ActionTypes.h"
#include "model/FourCC.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>

using namespace ActionImageIds;

namespace {

QImage ImageOf(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST(ActionImagesTest, EveryNodeImageIsDrawnAtItsSize) {
    for (int32_t index = 0; index < kNodeImageCount; ++index) {
        const QImage image = ImageOf(NodeImage(index));
        EXPECT_EQ(image.size(), kNodeImageSize) << index;
        EXPECT_NE(image, QImage(kNodeImageSize, QImage::Format_ARGB32)) << index;
    }
}

TEST(ActionImagesTest, EachTypeAndVariantHasAnImageOfItsOwn) {
    // The file, the 24 types and the End Transaction and File variants all look different.
    std::set<int32_t> indexes{0, 1, 16, 18, 26, 28, 30};
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type)
        indexes.insert(ActionTypeImage(type));
    std::vector<QImage> images;
    for (int32_t index : indexes) images.push_back(ImageOf(NodeImage(index)));
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) {
            EXPECT_NE(images[i], images[j])
                << *std::next(indexes.begin(), long(i)) << " and " << *std::next(indexes.begin(), long(j));
        }
    }
}

TEST(ActionImagesTest, AnIndexOutsideTheListGivesTheFirstImage) {
    const QImage first = ImageOf(NodeImage(0));
    EXPECT_EQ(ImageOf(NodeImage(kNodeImageCount)), first);
    EXPECT_EQ(ImageOf(NodeImage(-1)), first);
    EXPECT_NE(ImageOf(NodeImage(kNodeImageCount - 1)), first);
}

TEST(ActionImagesTest, AttributeAndDataSourceIconsAreDistinct) {
    const ResourceId ids[] = {IDB_RESULTS_HTML, IDB_NO_RESULTS_HTML, IDB_ERROR_HTML,     IDB_PUSH,
                              IDB_DATA_SOURCE,  IDB_OCI_DATA_SOURCE, IDB_DAL_DATA_SOURCE};
    std::vector<QImage> images;
    for (ResourceId id : ids) {
        images.push_back(ImageOf(ActionIcon(id)));
        EXPECT_EQ(images.back().size(), QSize(kSmallIconSize, kSmallIconSize)) << id;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << ids[i] << ids[j];
    }
    EXPECT_TRUE(ActionIcon(389).isNull());
}

TEST(ActionImagesTest, DataSourceIconFollowsTheKind) {
    EXPECT_EQ(DataSourceIconId(FourCC("dal ")), IDB_DAL_DATA_SOURCE);
    EXPECT_EQ(DataSourceIconId(FourCC("oci ")), IDB_OCI_DATA_SOURCE);
    EXPECT_EQ(DataSourceIconId(FourCC("odbc")), IDB_DATA_SOURCE);
    EXPECT_EQ(DataSourceIconId(0), IDB_DATA_SOURCE);
}
