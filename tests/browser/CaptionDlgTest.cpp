// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/CCaptionDlg.h"

#include <QImage>
#include <QTest>

namespace {
// Renders a small dialog derived from CCaptionDlg into an image and checks its caption band by
// pixel colour. Each row of paints_data gives a caption and a width; paints renders that dialog
// and asks the helpers whether an area is all one colour or holds at least one pixel of it. An
// empty caption must leave plain background, yet the content is still painted once.
const QRgb CaptionColour = qRgb(0, 0, 156);
const QRgb Black = qRgb(0, 0, 0);

class CaptionedDialog : public CCaptionDlg {
public:
    explicit CaptionedDialog(const QString& text) { caption = text; }

    int contentPaints = 0;

protected:
    // Draws nothing, so the pixels under test come from the base class alone.
    void PaintContent(QPainter&) override { ++contentPaints; }
};

bool RowIs(const QImage& image, int y, int from, int to, QRgb colour) {
    for (int x = from; x < to; ++x) {
        if (image.pixel(x, y) != colour)
            return false;
    }
    return true;
}

bool AreaIs(const QImage& image, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // QRect::right() is the last column inside, while RowIs stops before its end: for x = 0
        // and width 8, right() is 7 and 8 is passed.
        if (!RowIs(image, y, area.left(), area.right() + 1, colour))
            return false;
    }
    return true;
}

// One exact match is enough, because smoothed glyph edges blend with the background.
bool AreaHas(const QImage& image, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == colour)
                return true;
        }
    }
    return false;
}
} // namespace

class CaptionDlgTest : public QObject {
    Q_OBJECT

private slots:
    void paints_data();
    void paints();
};

void CaptionDlgTest::paints_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");

    QTest::newRow("caption") << "File Open" << 240;
    QTest::newRow("empty caption") << "" << 240;
    QTest::newRow("caption wider than the dialog") << "File Open File Open File Open" << 70;
}

// The band is 22 pixels high with the text from x = 8; the line is row 22, from x = 0 to the
// last column; nothing of the caption reaches below it, so a long caption never wraps.
void CaptionDlgTest::paints() {
    QFETCH(QString, caption);
    QFETCH(int, width);
    CaptionedDialog dialog(caption);
    dialog.resize(width, 80);
    QImage image(dialog.size(), QImage::Format_RGB32);
    dialog.render(&image);

    // Sampled from the bottom right corner, well below the band, since the background depends on
    // the palette.
    const QRgb background = image.pixel(width - 1, 79);
    const bool painted = !caption.isEmpty();
    QCOMPARE(dialog.contentPaints, 1);
    QCOMPARE(RowIs(image, 22, 0, width, Black), painted);
    QVERIFY(AreaIs(image, QRect(0, 0, 8, 22), background));
    QCOMPARE(AreaHas(image, QRect(8, 0, width - 8, 22), CaptionColour), painted);
    // Rows 23 to 79; a wrapped second line of text would show up here.
    QVERIFY(AreaIs(image, QRect(0, 23, width, 80 - 23), background));
    if (!painted)
        QVERIFY(AreaIs(image, QRect(0, 0, width, 23), background));
}

QTEST_MAIN(CaptionDlgTest)
#include "CaptionDlgTest.moc"
