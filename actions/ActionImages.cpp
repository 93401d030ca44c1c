/*
 * Paints the pictures of the action tree with QPainter and keeps them as pixmaps for the rest of
 * the run. Small functions paint one shape or badge each, two tables tie an image index or a
 * resource id to a painter, and Draw runs that painter on a transparent image. NodeImage and
 * ActionIcon fill their store on the first call and then return references into it, so a caller
 * may keep the reference. QPixmap needs the GUI application object, so neither may be called
 * before that exists.
 */
#include "actions/ActionImages.h"

#include "model/FourCC.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <map>
#include <vector>

// Every picture is drawn into a 16-by-16 box: a base shape that tells the family of the action (database
// cylinder, page, folder, decision diamond, loop arrow) with a badge in the lower right corner that tells
// the action itself. White outlines keep the badges apart from the shape under them.

namespace {

using namespace ActionImageIds;
using Painter = void (*)(QPainter&);

// Colours of the families.
const QColor kDatabase(0x2f, 0x6d, 0xb5);
const QColor kTransaction(0x1f, 0x8a, 0x84);
const QColor kDocument(0xf4, 0xf6, 0xfa);
const QColor kFileSheet(0xfb, 0xf0, 0xd4);
const QColor kFolder(0xe9, 0xb7, 0x3c);
const QColor kDecision(0xf2, 0xc1, 0x1d);
const QColor kOtherwise(0xe8, 0x7d, 0x1e);
const QColor kLoop(0x2e, 0x8b, 0x3e);
const QColor kFlow(0x5b, 0x4b, 0xb7);
const QColor kOutline(0x3c, 0x42, 0x4c);
// Colours of the badges.
const QColor kAdd(0x2e, 0x9d, 0x3a);
const QColor kRemove(0xd3, 0x2f, 0x2f);
const QColor kChange(0xef, 0x8f, 0x00);
const QColor kInfo(0x19, 0x6f, 0xd2);

// Round caps reach half the pen width past each end: a stroke of width 2 that ends at 15 paints up
// to 16, the edge of the box.
QPen Line(const QColor& colour, qreal width = 1.0) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A stroke with a white halo, so that it stays readable over any shape.
void HaloStroke(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width = 2.0) {
    p.setBrush(Qt::NoBrush);
    // Two units more than the stroke leave one unit of white on each side: a width of 2.2 gets a
    // halo of 4.2. The halo has to come first, or it would cover the stroke.
    p.setPen(Line(Qt::white, width + 2));
    p.drawPath(path);
    p.setPen(Line(colour, width));
    p.drawPath(path);
}

// Draws the polygon twice. The second fill covers the inner half of the white line, and the thin
// dark outline covers 0.5 of the outer 1.25, which leaves a white rim of 0.75.
void HaloPolygon(QPainter& p, const QPolygonF& polygon, const QColor& colour) {
    p.setPen(Line(Qt::white, 2.5));
    p.setBrush(colour);
    p.drawPolygon(polygon);
    p.setPen(Line(colour.darker(150)));
    p.drawPolygon(polygon);
}

// The size is in pixels, not points, so the text fits the 16-unit box at any screen resolution. Qt
// substitutes another font where this one is not installed, so the exact shape of a glyph may
// differ.
void Glyph(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, int pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// ---- Base shapes ----

void Cylinder(QPainter& p, const QColor& colour) {
    QPainterPath body;
    body.moveTo(1.5, 3);
    body.lineTo(1.5, 12.5);
    // Qt counts angles counter-clockwise from three o'clock, so this runs from the left end
    // through the bottom to the right end. The rectangle spans y 10.5 to 14.5; its middle, 12.5,
    // is where the side line ended, so the two join without a step.
    body.arcTo(QRectF(1.5, 10.5, 10, 4), 180, 180);
    body.lineTo(11.5, 3);
    body.closeSubpath();
    p.setPen(Line(colour.darker(160)));
    p.setBrush(colour);
    p.drawPath(body);
    // The lid spans y 1 to 5 and is drawn after the body, so that it covers the body's straight
    // top edge at y 3.
    p.setBrush(colour.lighter(150));
    p.drawEllipse(QRectF(1.5, 1, 10, 4));
}

// The outline runs on half units, because a line of width 1 centred on 0.5 fills exactly the
// pixels from 0 to 1 and stays sharp under antialiasing. The darker triangle drawn last is the
// folded corner.
void Page(QPainter& p, const QColor& paper) {
    const QPolygonF sheet{{2.5, 0.5}, {10, 0.5}, {13.5, 4}, {13.5, 15.5}, {2.5, 15.5}};
    p.setPen(Line(kOutline));
    p.setBrush(paper);
    p.drawPolygon(sheet);
    p.setBrush(paper.darker(115));
    p.drawPolygon(QPolygonF{{10, 0.5}, {10, 4}, {13.5, 4}});
}

void PageLines(QPainter& p) {
    p.setPen(Line(QColor(0x9a, 0xa3, 0xb0)));
    for (qreal y : {6.5, 9.0, 11.5}) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

void Folder(QPainter& p) {
    p.setPen(Line(kFolder.darker(170)));
    // The back with its tab is a darker shade. The front drawn over it starts at y 5.5, so only
    // the strip above that stays visible.
    p.setBrush(kFolder.darker(115));
    p.drawPolygon(QPolygonF{{0.5, 2.5}, {5.5, 2.5}, {7, 4}, {14.5, 4}, {14.5, 13.5}, {0.5, 13.5}});
    p.setBrush(kFolder);
    p.drawRect(QRectF(0.5, 5.5, 14, 8));
}

void Diamond(QPainter& p, const QColor& colour) {
    const QPolygonF shape{{7.5, 1}, {14, 7.5}, {7.5, 14}, {1, 7.5}};
    p.setPen(Line(colour.darker(170)));
    p.setBrush(colour);
    p.drawPolygon(shape);
}

// A circle of arrow turning clockwise, open at the top right.
void LoopArrow(QPainter& p, const QColor& colour) {
    QPainterPath arc;
    // Without this move the arc would be joined to the path's start at (0, 0) by a line. It begins
    // at 60 degrees and sweeps 280 counter-clockwise to 340, so the gap is the 80 degrees on the
    // right between 340 and 60. The head sits on the 60 degree end, near (10.3, 2.7), and points
    // right, which makes the turn clockwise.
    arc.arcMoveTo(QRectF(2, 2, 11, 11), 60);
    arc.arcTo(QRectF(2, 2, 11, 11), 60, 280);
    p.setBrush(Qt::NoBrush);
    p.setPen(Line(colour, 2.2));
    p.drawPath(arc);
    p.setPen(Line(colour.darker(130)));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF{{8.5, 0.5}, {13.5, 2.5}, {9.5, 6}});
}

void Envelope(QPainter& p) {
    p.setPen(Line(kOutline));
    p.setBrush(QColor(0xfd, 0xfd, 0xf5));
    p.drawRect(QRectF(0.5, 3.5, 15, 10));
    p.setBrush(Qt::NoBrush);
    p.setPen(Line(kOutline));
    p.drawPolyline(QPolygonF{{0.5, 3.5}, {8, 9.5}, {15.5, 3.5}});
    p.setPen(Line(kRemove, 1.5));
    p.drawLine(QPointF(11, 11.5), QPointF(13.5, 11.5));
}

// ---- Badges in the lower right corner ----

void Plus(QPainter& p, const QColor& colour = kAdd) {
    QPainterPath cross;
    cross.moveTo(11.5, 8);
    cross.lineTo(11.5, 15);
    cross.moveTo(8, 11.5);
    cross.lineTo(15, 11.5);
    HaloStroke(p, cross, colour, 2.2);
}

void Cross(QPainter& p) {
    QPainterPath cross;
    cross.moveTo(8.5, 8.5);
    cross.lineTo(14.5, 14.5);
    cross.moveTo(14.5, 8.5);
    cross.lineTo(8.5, 14.5);
    HaloStroke(p, cross, kRemove, 2.2);
}

void Check(QPainter& p) {
    QPainterPath tick;
    tick.moveTo(8, 11.5);
    tick.lineTo(10.5, 14);
    tick.lineTo(15, 8);
    HaloStroke(p, tick, kAdd, 2.2);
}

// The handle is drawn before the lens, which hides the joint: the handle starts at 12.5 on the
// diagonal, and the rim, with radius 3 around 10.5, crosses it at about 12.6.
void Magnifier(QPainter& p) {
    QPainterPath handle;
    handle.moveTo(12.5, 12.5);
    handle.lineTo(15, 15);
    HaloStroke(p, handle, kOutline, 2.2);
    p.setPen(Line(Qt::white, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(10.5, 10.5), 3, 3);
    p.setPen(Line(kOutline, 1.5));
    p.setBrush(QColor(0xd6, 0xec, 0xff));
    p.drawEllipse(QPointF(10.5, 10.5), 3, 3);
}

void Pencil(QPainter& p) {
    HaloPolygon(p, QPolygonF{{14, 7}, {15.5, 8.5}, {9.5, 14.5}, {7.5, 15.5}, {8.5, 13}}, kChange);
}

void Lightning(QPainter& p) {
    HaloPolygon(p, QPolygonF{{12, 6.5}, {8, 11.5}, {11, 11.5}, {9.5, 15.5}, {15, 10}, {12, 10}, {14, 6.5}},
                kChange);
}

void Play(QPainter& p) {
    HaloPolygon(p, QPolygonF{{8.5, 7.5}, {15, 11.5}, {8.5, 15.5}}, kAdd);
}

void StopSquare(QPainter& p) {
    HaloPolygon(p, QPolygonF{{8.5, 8.5}, {14.5, 8.5}, {14.5, 14.5}, {8.5, 14.5}}, kOutline);
}

void Undo(QPainter& p) {
    QPainterPath hook;
    hook.moveTo(9, 10);
    hook.cubicTo(QPointF(12, 7), QPointF(16, 9), QPointF(14.5, 13));
    hook.lineTo(12.5, 15);
    HaloStroke(p, hook, kRemove, 2.0);
    // Drawn after the hook, whose start at (9, 10) lies inside this arrowhead and is hidden by it.
    HaloPolygon(p, QPolygonF{{7.5, 7.5}, {11, 9.5}, {8, 12}}, kRemove);
}

void DownArrow(QPainter& p) {
    HaloPolygon(p, QPolygonF{{10.5, 7}, {12.5, 7}, {12.5, 11}, {15, 11}, {11.5, 15.5}, {8, 11}, {10.5, 11}},
                kInfo);
}

// ---- Node images ----

void FileAtRoot(QPainter& p) {
    Page(p, kDocument);
    // No pen, so that the band fills exactly 3 to 10 by 1 to 4. It begins where the page's
    // outline, which covers 2 to 3 and 0 to 1, ends.
    p.setPen(Qt::NoPen);
    p.setBrush(kDatabase);
    p.drawRect(QRectF(3, 1, 7, 3));
    Glyph(p, QRectF(2.5, 5, 11, 10), QStringLiteral("@"), kDatabase, 10);
}

void FileAtRootSelected(QPainter& p) {
    FileAtRoot(p);
    p.setPen(Line(kChange, 1.2));
    p.setBrush(Qt::NoBrush);
    // The frame is inset by half its pen width of 1.2: lines centred on 0.6 and 15.4 reach 0 and
    // 16, and nothing is cut off.
    p.drawRect(QRectF(0.6, 0.6, 14.8, 14.8));
}

void Results(QPainter& p) {
    Page(p, kDocument);
    Glyph(p, QRectF(2.5, 3, 11, 12), QStringLiteral("<>"), kLoop, 8);
}

void Mail(QPainter& p) {
    Envelope(p);
}

void PlainFile(QPainter& p) {
    Page(p, kFileSheet);
    PageLines(p);
}

void Script(QPainter& p) {
    Page(p, kDocument);
    Glyph(p, QRectF(2.5, 2, 11, 13), QStringLiteral("{}"), kFlow, 9);
}

void External(QPainter& p) {
    // A plug: the body with its two prongs and its cable.
    p.setPen(Line(kOutline));
    p.setBrush(QColor(0x90, 0x98, 0xa4));
    p.drawRoundedRect(QRectF(3.5, 5.5, 8, 6), 1.5, 1.5);
    p.setPen(Line(kOutline, 1.6));
    p.drawLine(QPointF(5.5, 1.5), QPointF(5.5, 5.5));
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 5.5));
    p.setPen(Line(kOutline, 2));
    p.drawLine(QPointF(7.5, 11.5), QPointF(7.5, 15));
}

void Assign(QPainter& p) {
    p.setPen(Line(kFlow.darker(140)));
    p.setBrush(QColor(0xe6, 0xe1, 0xfa));
    p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 2, 2);
    Glyph(p, QRectF(0.5, 2.5, 15, 11), QStringLiteral("x="), kFlow, 9);
}

void IfDiamond(QPainter& p) {
    Diamond(p, kDecision);
    // The text box has the bounds of the diamond, 1 to 14 both ways, which centres the mark on it.
    Glyph(p, QRectF(1, 1, 13, 13), QStringLiteral("?"), kOutline, 9);
}

void ElseIfDiamond(QPainter& p) {
    Diamond(p, kOtherwise);
    Glyph(p, QRectF(1, 1, 13, 13), QStringLiteral("?"), Qt::white, 9);
}

void ElseDiamond(QPainter& p) {
    Diamond(p, kOtherwise);
    p.setPen(Line(Qt::white, 2));
    p.drawLine(QPointF(4.5, 7.5), QPointF(10.5, 7.5));
}

void WhileLoop(QPainter& p) {
    LoopArrow(p, kLoop);
}

void ForLoop(QPainter& p) {
    LoopArrow(p, kInfo);
    Glyph(p, QRectF(2, 2, 11, 11), QStringLiteral("1"), kInfo.darker(130), 8);
}

void Break(QPainter& p) {
    LoopArrow(p, QColor(0x90, 0x98, 0xa4));
    p.setPen(Line(kRemove, 2.2));
    // Drawn last, so that the stroke crosses out the whole loop.
    p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
}

void Branch(QPainter& p) {
    QPainterPath fork;
    fork.moveTo(2, 8);
    fork.lineTo(6.5, 8);
    fork.lineTo(11, 3.5);
    fork.moveTo(6.5, 8);
    fork.lineTo(11, 12.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(Line(kFlow, 2));
    p.drawPath(fork);
    p.setPen(Line(kFlow));
    p.setBrush(kFlow);
    p.drawPolygon(QPolygonF{{10, 1}, {14.5, 1.5}, {13, 6}});
    p.drawPolygon(QPolygonF{{10, 15}, {14.5, 14.5}, {13, 10}});
}

void Return(QPainter& p) {
    QPainterPath path;
    path.moveTo(13, 2);
    path.lineTo(13, 9.5);
    path.lineTo(5, 9.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(Line(kLoop, 2.2));
    p.drawPath(path);
    p.setPen(Line(kLoop));
    p.setBrush(kLoop);
    p.drawPolygon(QPolygonF{{1, 9.5}, {6, 5.5}, {6, 13.5}});
}

// Ties an image index to its painter. DrawNodeImages uses the index unchecked, so it must stay
// below kNodeImageCount. Painter is a plain function pointer, so a lambda in the tables cannot
// capture anything.
struct Picture {
    int32_t index;
    Painter paint;
};

// Images 0 and 1 are the application file; from 2 on the images of the action types in pairs.
const Picture kNodePictures[] = {
    {0, FileAtRoot},
    {1, FileAtRootSelected},
    {2,
     [](QPainter& p) {
         // The base comes first and the badge second, since later paint covers earlier paint; the
         // entries below that combine two shapes keep this order. An action type lists only its
         // even index, because the odd one is filled in by copying.
         Cylinder(p, kDatabase);
         Magnifier(p);
     }},
    {4,
     [](QPainter& p) {
         Cylinder(p, kDatabase);
         Plus(p);
     }},
    {6,
     [](QPainter& p) {
         Cylinder(p, kDatabase);
         Pencil(p);
     }},
    {8,
     [](QPainter& p) {
         Cylinder(p, kDatabase);
         Cross(p);
     }},
    {10,
     [](QPainter& p) {
         Cylinder(p, kDatabase);
         Lightning(p);
     }},
    {12,
     [](QPainter& p) {
         Cylinder(p, kTransaction);
         Play(p);
     }},
    {14,
     [](QPainter& p) {
         Cylinder(p, kTransaction);
         StopSquare(p);
     }},
    {16,
     [](QPainter& p) {
         Cylinder(p, kTransaction);
         Check(p);
     }},
    {18,
     [](QPainter& p) {
         Cylinder(p, kTransaction);
         Undo(p);
     }},
    {20, Results},
    {22, Mail},
    {24, PlainFile},
    {26,
     [](QPainter& p) {
         PlainFile(p);
         DownArrow(p);
     }},
    {28,
     [](QPainter& p) {
         PlainFile(p);
         Pencil(p);
     }},
    {30,
     [](QPainter& p) {
         PlainFile(p);
         Cross(p);
     }},
    {32, Script},
    {34, External},
    {36, Assign},
    {38, Folder},
    {40, IfDiamond},
    {42, ElseIfDiamond},
    {44, ElseDiamond},
    {46, WhileLoop},
    {48, ForLoop},
    {50, Break},
    {52, Branch},
    {54, Return},
    {56,
     [](QPainter& p) {
         Folder(p);
         Magnifier(p);
     }},
    {58,
     [](QPainter& p) {
         Folder(p);
         Plus(p);
     }},
};

void AttributePage(QPainter& p, const QColor& band) {
    Page(p, kDocument);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRect(QRectF(3, 1, 7, 3));
}

// The shift moves the cylinder from x 1.5 to 11.5 to x 3 to 13, the middle of the 16-unit box, as
// no badge needs the room on the right. Save and restore keep the shift from reaching later
// painting.
void SmallCylinder(QPainter& p, const QColor& colour) {
    p.save();
    p.translate(1.5, 0.5);
    Cylinder(p, colour);
    p.restore();
}

// Found by id, not by position, so the order is free. If an id were listed twice, the later
// picture would replace the earlier one.
const std::pair<ResourceId, Painter> kIconPictures[] = {
    {IDB_RESULTS_HTML,
     [](QPainter& p) {
         AttributePage(p, kAdd);
         Check(p);
     }},
    {IDB_NO_RESULTS_HTML,
     [](QPainter& p) {
         AttributePage(p, kChange);
         Glyph(p, QRectF(2.5, 4, 11, 11), QStringLiteral("0"), kChange, 9);
     }},
    {IDB_ERROR_HTML,
     [](QPainter& p) {
         AttributePage(p, kRemove);
         Glyph(p, QRectF(2.5, 4, 11, 11), QStringLiteral("!"), kRemove, 10);
     }},
    {IDB_PUSH,
     [](QPainter& p) {
         p.setPen(Line(kOutline, 1.5));
         p.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
         HaloPolygon(p, QPolygonF{{8, 1}, {14, 7}, {10.5, 7}, {10.5, 12}, {5.5, 12}, {5.5, 7}, {2, 7}},
                     kInfo);
     }},
    {IDB_DATA_SOURCE, [](QPainter& p) { SmallCylinder(p, QColor(0x60, 0x7d, 0x8b)); }},
    {IDB_OCI_DATA_SOURCE, [](QPainter& p) { SmallCylinder(p, QColor(0xc6, 0x28, 0x28)); }},
    {IDB_DAL_DATA_SOURCE, [](QPainter& p) { SmallCylinder(p, QColor(0x2e, 0x7d, 0x32)); }},
};

QPixmap Draw(const QSize& size, const QPointF& origin, Painter paint) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared, or stray colours would show
    // wherever the painter leaves the box empty.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(origin);
    paint(painter);
    // Painting has to end before the image is read for the conversion, while the painter would
    // otherwise still be active on it.
    painter.end();
    return QPixmap::fromImage(image);
}

// The image is 18 high and the box 16, so the origin is (0, 1), with one spare row above and
// below; a whole number keeps the half-unit lines sharp. The table supplies 0, 1 and the even
// indexes up to 58. Copying then fills the odd ones, 3 from 2 up to 59 from 58, and starts at 3
// because image 1 has a picture of its own.
std::vector<QPixmap> DrawNodeImages() {
    std::vector<QPixmap> images(kNodeImageCount);
    // The glyph box sits in the middle of the taller node image.
    const QPointF origin(0, (kNodeImageSize.height() - kSmallIconSize) / 2);
    for (const Picture& picture : kNodePictures) {
        images[size_t(picture.index)] = Draw(kNodeImageSize, origin, picture.paint);
    }
    // An action looks the same selected or not: its second image repeats the first.
    for (size_t index = 3; index < images.size(); index += 2) images[index] = images[index - 1];
    return images;
}

}  // namespace

const QPixmap& NodeImage(int32_t index) {
    static const std::vector<QPixmap> images = DrawNodeImages();
    if (index < 0 || index >= kNodeImageCount) index = 0;
    return images[size_t(index)];
}

const QPixmap& ActionIcon(ResourceId id) {
    static const std::map<ResourceId, QPixmap> icons = [] {
        std::map<ResourceId, QPixmap> drawn;
        for (const auto& [iconId, paint] : kIconPictures) {
            drawn[iconId] = Draw(QSize(kSmallIconSize, kSmallIconSize), QPointF(), paint);
        }
        return drawn;
    }();
    // Static because a reference to it is returned; a plain local would be gone when the caller
    // used it.
    static const QPixmap none;
    const auto found = icons.find(id);
    return found != icons.end() ? found->second : none;
}

// The codes have four characters, so the trailing space is part of them. Kind 0, which an action
// without a data source record reports, gets the general icon.
ResourceId DataSourceIconId(uint32_t kind) {
    if (kind == FourCC("dal ")) return IDB_DAL_DATA_SOURCE;
    if (kind == FourCC("oci ")) return IDB_OCI_DATA_SOURCE;
    return IDB_DATA_SOURCE;
}
