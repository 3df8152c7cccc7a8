// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/pictures.h"

#include <QPainter>
#include <QPolygon>

namespace zorvane::ui {

namespace {

// Colours for the folders' pen and fills and for the drives' case.
const QColor kOutline(0x80, 0x60, 0x10);
const QColor kFolderBack(0xe8, 0xc0, 0x50);
const QColor kFolderFront(0xff, 0xe0, 0x80);
const QColor kCase(0xc0, 0xc0, 0xc0);
const QColor kCaseDark(0x60, 0x60, 0x60);

QPixmap blank(int width, int height)
{
    // Filled transparent because a new QPixmap's pixels are undefined; whatever no shape covers
    // stays see-through.
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A closed folder whose body spans `body` (outline included), with its tab
// above the left part.
void drawClosedFolder(QPainter& painter, const QRect& body)
{
    painter.setPen(kOutline);
    painter.setBrush(kFolderBack);
    // The tab is half the body's width and rises one pixel above it. Each rectangle loses a pixel
    // because a one-pixel pen outlines width plus one: body (1,3,14,10) gives a tab over x 1 to 7,
    // y 2 to 3, and a body over x 1 to 14, y 3 to 12.
    painter.drawRect(QRect(body.left(), body.top() - 1, body.width() / 2, 2).adjusted(0, 0, -1, -1));
    painter.setBrush(kFolderFront);
    painter.drawRect(body.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    // A light line one pixel inside the top edge, over x 2 to 12 at y 4 for that body.
    painter.drawLine(body.left() + 1, body.top() + 1, body.right() - 2, body.top() + 1);
}

}  // namespace

QPixmap closedFolderPicture()
{
    QPixmap pixmap = blank(16, 14);
    QPainter painter(&pixmap);
    drawClosedFolder(painter, QRect(1, 3, 14, 10));
    return pixmap;
}

QPixmap leafPicture()
{
    QPixmap pixmap = blank(14, 14);
    QPainter painter(&pixmap);
    drawClosedFolder(painter, QRect(1, 4, 12, 9));
    return pixmap;
}

QPixmap openFolderPicture()
{
    QPixmap pixmap = blank(16, 14);
    QPainter painter(&pixmap);
    painter.setPen(kOutline);
    painter.setBrush(kFolderBack);
    // The back of the folder with its tab, then the front flap folded down.
    painter.drawRect(QRect(1, 2, 6, 2).adjusted(0, 0, -1, -1));
    painter.drawRect(QRect(1, 3, 13, 10).adjusted(0, 0, -1, -1));
    painter.setBrush(kFolderFront);
    // The flap's top edge sits further right than its bottom, so it reaches the last column, x 15,
    // while its bottom starts at x 1.
    const QPolygon flap({QPoint(4, 7), QPoint(15, 7), QPoint(12, 12), QPoint(1, 12)});
    painter.drawPolygon(flap);
    return pixmap;
}

QPixmap drivePicture(platform::VolumeKind kind)
{
    using platform::VolumeKind;
    QPixmap pixmap = blank(16, 11);
    QPainter painter(&pixmap);
    painter.setPen(kCaseDark);
    // A kind not handled here leaves the picture blank.
    switch (kind) {
    case VolumeKind::Fixed:
        painter.setBrush(kCase);
        painter.drawRect(1, 3, 13, 5);
        painter.fillRect(11, 6, 2, 1, QColor(0x00, 0xc0, 0x00));
        break;
    case VolumeKind::Removable:
        painter.setBrush(kCase);
        painter.drawRect(1, 2, 13, 7);
        painter.drawLine(4, 5, 11, 5);
        break;
    case VolumeKind::Network:
        painter.setBrush(kCase);
        painter.drawRect(1, 1, 13, 5);
        painter.fillRect(11, 4, 2, 1, QColor(0x00, 0xc0, 0x00));
        painter.drawLine(8, 7, 8, 9);
        painter.drawLine(2, 9, 14, 9);
        break;
    case VolumeKind::Optical:
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0xd8, 0xd8, 0xf0));
        // Both circles are centred at (8, 5.5), hence the half-pixel coordinates and the smoothing
        // above.
        painter.drawEllipse(QRectF(3, 0.5, 10, 10));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(6.5, 4, 3, 3));
        break;
    case VolumeKind::RamDisk:
        painter.setBrush(QColor(0x30, 0x70, 0x30));
        painter.drawRect(1, 3, 13, 4);
        // Pins at x 2, 5, 8 and 11, above and below the body, which spans y 3 to 7.
        for (int x = 2; x <= 13; x += 3) {
            painter.drawLine(x, 1, x, 2);
            painter.drawLine(x, 8, x, 9);
        }
        break;
    }
    return pixmap;
}

}  // namespace zorvane::ui
