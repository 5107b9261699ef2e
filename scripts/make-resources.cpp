// Draws every bitmap, icon and button image of the wizard into res/ as PNG
// files named by their resource id. Run through scripts/make-resources.sh.
//
// One look for all of them: graphite surfaces, light glyphs, a blue-grey
// accent; the "hot" variant of a button image is the same glyph lit up.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Where Save puts its files. main sets it once, before the first drawing function runs, and
// nothing changes it afterwards.
QString g_outDir;

const QColor kGlyph(0xe6, 0xea, 0xef);
const QColor kGlyphHot(0xff, 0xff, 0xff);
const QColor kAccent(0x7f, 0x9c, 0xbd);
const QColor kAccentHot(0xa9, 0xc8, 0xea);
const QColor kGreen(0x7c, 0xc5, 0x6e);
const QColor kRed(0xd9, 0x53, 0x4f);
const QColor kRedHot(0xf2, 0x6d, 0x68);

using Painter = std::function<void(QPainter&, bool hot)>;

// Every image leaves through here. A failed write ends the whole run with status 1, so a build
// script sees it, but images saved earlier stay in the folder. The folder is not created here, and
// a file of the same name is replaced.
void Save(const QImage& image, const QString& name)
{
    const QString path = g_outDir + "/" + name + ".png";
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without this fill, whatever a drawing leaves uncovered
    // would show as noise instead of being see-through.
    image.fill(Qt::transparent);
    return image;
}

// A glyph drawn in a 24 x 24 frame (scaled for other sizes).
void DrawGlyph(const QString& name, int w, int h, bool hot, const Painter& paint)
{
    QImage image = Canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on the glyph's coordinates are frame units, not pixels. ButtonPair asks for 24 x
    // 24, so the factor is 1; a 48 x 48 image would double every length, pen widths included.
    p.scale(w / 24.0, h / 24.0);
    paint(p, hot);
    // The painter has to finish before the image is saved, so that no drawing is still pending on
    // it.
    p.end();
    Save(image, name);
}

// Runs the same paint function twice, first plain and then lit, so both states of a button keep
// the same shape and differ only where the function looks at its hot argument.
void ButtonPair(int normal, int hotId, const Painter& paint)
{
    DrawGlyph(QString::number(normal), 24, 24, false, paint);
    DrawGlyph(QString::number(hotId), 24, 24, true, paint);
}

QPen GlyphPen(bool hot, double width = 2.2)
{
    QPen pen(hot ? kGlyphHot : kGlyph, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The round backdrop behind most button glyphs.
void Disc(QPainter& p, bool hot, const QColor& base)
{
    // The gradient's centre (9, 8) lies up and left of the disc's centre (12, 12), which makes the
    // light seem to fall from the upper left. When hot, the middle is lightened twice and the rim
    // turns lighter instead of darker.
    QRadialGradient g(QPointF(9, 8), 14);
    g.setColorAt(0, (hot ? base.lighter(135) : base).lighter(120));
    g.setColorAt(1, hot ? base.lighter(110) : base.darker(130));
    p.setPen(QPen(QColor(0, 0, 0, 140), 1));
    p.setBrush(g);
    // The circle runs from 1.5 to 22.5. Half of the 1 wide outline adds 0.5 on each side, so it
    // ends at 1 and 23, inside the 24 unit frame.
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
}

void Document(QPainter& p, bool hot, const QRectF& r)
{
    QPainterPath page;
    // The folded corner scales with the page's width: a page 14 wide gets a fold of 4.48. The
    // outline cuts that corner off, and the small triangle drawn below fills in the turned-down
    // paper.
    const double fold = r.width() * 0.32;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(QPen(QColor(0x30, 0x33, 0x38), 1));
    p.setBrush(hot ? QColor(0xff, 0xff, 0xff) : QColor(0xe4, 0xe7, 0xeb));
    p.drawPath(page);
    p.setBrush(QColor(0xb5, 0xbb, 0xc4));
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    corner.closeSubpath();
    p.drawPath(corner);
    p.setPen(QPen(QColor(0x8a, 0x92, 0x9c), 1));
    // Text lines start 2 below the fold and stop short of the bottom edge. For the page at (3, 2)
    // of 14 x 19 the fold ends at 6.48, so lines fall at 8.48, 10.98, 13.48, 15.98 and 18.48; the
    // next, 20.98, is past the limit of 19.
    for (double y = r.top() + fold + 2; y < r.bottom() - 2; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2.5, y));
}

// Leaves its pen and brush set on the painter, so a caller that draws a sign on top must set its
// own pen, and clear the brush before drawing an open path.
void Badge(QPainter& p, bool hot, const QColor& colour, const QPointF& centre, double radius)
{
    p.setPen(QPen(QColor(0, 0, 0, 150), 1));
    p.setBrush(hot ? colour.lighter(125) : colour);
    p.drawEllipse(centre, radius, radius);
}

void Arrow(QPainter& p, bool hot, bool right)
{
    Disc(p, hot, kAccent.darker(140));
    p.setPen(GlyphPen(hot, 2.6));
    // The sign mirrors the arrow about x = 12. Pointing right, the shaft runs from 7 to 17 and the
    // head's strokes go back to 13; pointing left, it runs from 17 to 7 and they go back to 11.
    const double s = right ? 1 : -1;
    p.drawLine(QPointF(12 - 5 * s, 12), QPointF(12 + 5 * s, 12));
    p.drawLine(QPointF(12 + 5 * s, 12), QPointF(12 + 1 * s, 8));
    p.drawLine(QPointF(12 + 5 * s, 12), QPointF(12 + 1 * s, 16));
}

// r is the reach along each axis, not the length of a stroke: 4.5 gives a cross that fills a 9 x 9
// square around c, plus the pen's width.
void Cross(QPainter& p, const QPen& pen, const QPointF& c, double r)
{
    p.setPen(pen);
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

void Magnifier(QPainter& p, bool hot, const QPointF& c, double r)
{
    p.setPen(QPen(QColor(0x25, 0x28, 0x2c), 3.4, Qt::SolidLine, Qt::RoundCap));
    // The handle starts at 0.7 r on both axes, which is about 0.99 r from the centre and so on the
    // lens's rim. It is drawn first, so that the rim covers its round end.
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.8, r * 1.8));
    p.setPen(QPen(hot ? kAccentHot : kAccent, 2.2));
    // The glass is translucent, so the page drawn before it stays visible through the lens.
    p.setBrush(QColor(255, 255, 255, hot ? 120 : 70));
    p.drawEllipse(c, r, r);
}

// The numbers are the resource ids that become file names, plain image first, hot one second. An
// id used twice, here or in the functions below, would silently replace the earlier image. Inside
// each paint function later shapes cover earlier ones, so the backdrop or page comes first.
void ButtonImages()
{
    ButtonPair(138, 140, [](QPainter& p, bool hot) {  // Help
        Disc(p, hot, kAccent.darker(140));
        QFont f("DejaVu Sans", 1);
        // The pixel size replaces the point size of 1 given to the constructor. It keeps the text
        // independent of the screen's resolution, which a point size would not.
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(hot ? kGlyphHot : kGlyph);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "?");
    });
    ButtonPair(141, 142, [](QPainter& p, bool hot) {  // Home
        QPainterPath house;
        house.moveTo(12, 3);
        house.lineTo(22, 12);
        house.lineTo(19, 12);
        house.lineTo(19, 21);
        house.lineTo(5, 21);
        house.lineTo(5, 12);
        house.lineTo(2, 12);
        house.closeSubpath();
        p.setPen(QPen(QColor(0, 0, 0, 160), 1));
        // The gradient runs from the roof's tip at y = 3 to the base at y = 21, so the full range
        // of shades falls on the house.
        QLinearGradient g(0, 3, 0, 21);
        g.setColorAt(0, hot ? kAccentHot : kAccent);
        g.setColorAt(1, (hot ? kAccentHot : kAccent).darker(160));
        p.setBrush(g);
        p.drawPath(house);
        p.setBrush(hot ? kGlyphHot : kGlyph);
        p.drawRect(QRectF(10, 14, 4, 7));
    });
    ButtonPair(156, 157, [](QPainter& p, bool hot) { Arrow(p, hot, false); });  // Back
    ButtonPair(146, 147, [](QPainter& p, bool hot) { Arrow(p, hot, true); });   // Next
    ButtonPair(151, 152, [](QPainter& p, bool hot) {  // Stop
        QPainterPath octagon;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees puts flat sides at the top, bottom, left and right. Corner
            // 0 lands at about (21.7, 16.0) and corner 7 at (21.7, 8.0), which makes the right
            // side upright; starting at 0 would stand the octagon on a point.
            const double a = (22.5 + 45 * i) * M_PI / 180;
            const QPointF pt(12 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a));
            // The first corner must be a move: a line on an empty path would begin at (0, 0) and
            // add a stray edge.
            i == 0 ? octagon.moveTo(pt) : octagon.lineTo(pt);
        }
        octagon.closeSubpath();
        p.setPen(QPen(QColor(0, 0, 0, 160), 1));
        p.setBrush(hot ? kRedHot : kRed);
        p.drawPath(octagon);
        p.setPen(Qt::NoPen);
        p.setBrush(hot ? kGlyphHot : kGlyph);
        p.drawRect(QRectF(8, 8, 8, 8));
    });
    ButtonPair(175, 176, [](QPainter& p, bool hot) {  // Save
        QLinearGradient g(0, 2, 0, 22);
        g.setColorAt(0, hot ? kAccentHot : kAccent);
        g.setColorAt(1, (hot ? kAccentHot : kAccent).darker(170));
        p.setPen(QPen(QColor(0, 0, 0, 170), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 2, 2);
        p.setBrush(hot ? kGlyphHot : kGlyph);
        p.drawRect(QRectF(6, 3, 12, 6));
        p.setBrush(QColor(0x30, 0x33, 0x38));
        p.drawRect(QRectF(14, 4, 2.5, 4));
        p.setBrush(QColor(0xf4, 0xf4, 0xf4));
        p.drawRect(QRectF(5.5, 13, 13, 8));
    });
    ButtonPair(135, 136, [](QPainter& p, bool hot) {  // Close
        Disc(p, hot, kRed.darker(130));
        Cross(p, GlyphPen(hot, 2.6), QPointF(12, 12), 4.5);
    });
    ButtonPair(165, 166, [](QPainter& p, bool hot) {  // Add files
        Document(p, hot, QRectF(3, 2, 14, 19));
        Badge(p, hot, kGreen.darker(115), QPointF(17, 17), 6);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17, 13.5), QPointF(17, 20.5));
        p.drawLine(QPointF(13.5, 17), QPointF(20.5, 17));
    });
    ButtonPair(169, 170, [](QPainter& p, bool hot) {  // Search files
        Document(p, hot, QRectF(3, 2, 14, 19));
        Magnifier(p, hot, QPointF(13.5, 13), 5);
    });
    ButtonPair(167, 168, [](QPainter& p, bool hot) {  // Remove files
        Document(p, hot, QRectF(3, 2, 14, 19));
        Badge(p, hot, kRed, QPointF(17, 17), 6);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13.5, 17), QPointF(20.5, 17));
    });
    ButtonPair(149, 150, [](QPainter& p, bool hot) {  // Remove All
        // The rear page goes first, so that the front one, shifted 3 left and 3 down, overlaps it
        // and the two read as a stack.
        Document(p, hot, QRectF(6, 1, 12, 16));
        Document(p, hot, QRectF(3, 4, 12, 16));
        Badge(p, hot, kRed, QPointF(17, 17), 6);
        Cross(p, QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap), QPointF(17, 17), 2.8);
    });
    ButtonPair(173, 174, [](QPainter& p, bool hot) {  // Show preview in PDF viewer
        Document(p, hot, QRectF(3, 2, 15, 20));
        p.setPen(QPen(QColor(0x30, 0x33, 0x38), 1));
        p.setBrush(hot ? kRedHot : kRed);
        p.drawRect(QRectF(5, 13, 11, 6));
        p.setPen(Qt::white);
        QFont f("DejaVu Sans", 1);
        f.setPixelSize(5);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(5, 13, 11, 6), Qt::AlignCenter, "PDF");
        Magnifier(p, hot, QPointF(16, 9), 4.2);
    });
}

void HeaderIcons()
{
    // 25 x 18: minimise and close, flat on the header band.
    auto header = [](int id, bool hot, bool close) {
        QImage image = Canvas(25, 18);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the hot image has a filled plate, red for close and blue-grey for minimise. The
        // plain one stays transparent around its glyph, so the header band shows through.
        if (hot) {
            p.setPen(Qt::NoPen);
            p.setBrush(close ? kRed : QColor(0x5a, 0x6e, 0x86));
            p.drawRoundedRect(QRectF(0.5, 0.5, 24, 17), 3, 3);
        }
        QPen pen(hot ? kGlyphHot : kGlyph, 2, Qt::SolidLine, Qt::RoundCap);
        if (close) {
            Cross(p, pen, QPointF(12.5, 9), 4);
        } else {
            p.setPen(pen);
            p.drawLine(QPointF(8, 12.5), QPointF(17, 12.5));
        }
        p.end();
        Save(image, QString::number(id));
    };
    // The plain and hot ids are not all neighbours: minimise is 144 and 145, close is 161 and 134.
    header(144, false, false);
    header(145, true, false);
    header(161, false, true);
    header(134, true, true);
}

void InformationIcon()
{
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6, 5), 10);
    g.setColorAt(0, kAccentHot);
    g.setColorAt(1, kAccent.darker(150));
    p.setPen(QPen(QColor(0, 0, 0, 150), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Dot and stem share the disc's middle line at x = 8: 6.8 plus half of 2.4, and 6.9 plus half
    // of 2.2.
    p.drawEllipse(QRectF(6.8, 3, 2.4, 2.4));
    p.drawRoundedRect(QRectF(6.9, 6.5, 2.2, 6.5), 1, 1);
    p.end();
    Save(image, "137");
}

void OkImage()
{
    // 20 x 20: a check mark on a green disc, for the About box's OK.
    QImage image = Canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Badge(p, false, kGreen.darker(120), QPointF(10, 10), 8.5);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(5.5, 10.5);
    tick.lineTo(8.5, 13.5);
    tick.lineTo(14.5, 6.5);
    // Badge left its green brush set. drawPath would fill the open tick as if its ends were
    // joined, so the brush has to go first.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    p.end();
    Save(image, "148");
}

// The program's mark: a page with a red PDF band, mended with a green tick.
void DrawMark(QPainter& p, const QRectF& box)
{
    // The mark is laid out on a 64 x 64 grid and scaled into the box, so a box that is not square
    // would distort it. Saving and restoring the painter keeps the scale, font, pen and brush from
    // reaching what the caller draws next.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width() / 64.0, box.height() / 64.0);
    QPainterPath page;
    page.moveTo(12, 4);
    page.lineTo(40, 4);
    page.lineTo(54, 18);
    page.lineTo(54, 60);
    page.lineTo(12, 60);
    page.closeSubpath();
    QLinearGradient paper(0, 4, 0, 60);
    paper.setColorAt(0, QColor(0xfb, 0xfb, 0xfc));
    paper.setColorAt(1, QColor(0xd4, 0xd9, 0xe0));
    p.setPen(QPen(QColor(0x2a, 0x2d, 0x32), 2));
    p.setBrush(paper);
    p.drawPath(page);
    p.setBrush(QColor(0xb0, 0xb8, 0xc3));
    QPainterPath corner;
    corner.moveTo(40, 4);
    corner.lineTo(40, 18);
    corner.lineTo(54, 18);
    corner.closeSubpath();
    p.drawPath(corner);
    p.setPen(QPen(QColor(0x9a, 0xa3, 0xae), 2));
    for (int y = 24; y <= 30; y += 6)
        p.drawLine(18, y, 48, y);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // The band starts at x = 8, 4 units left of the page, and its right end at 46 goes under the
    // green disc, which is drawn later and reaches from 36 to 62.
    p.drawRect(QRectF(8, 36, 38, 14));
    QFont f("DejaVu Sans", 1);
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(8, 36, 38, 14), Qt::AlignCenter, "PDF");
    QRadialGradient g(QPointF(46, 48), 14);
    g.setColorAt(0, kGreen.lighter(120));
    g.setColorAt(1, kGreen.darker(140));
    p.setPen(QPen(QColor(0x1e, 0x3b, 0x18), 1.5));
    p.setBrush(g);
    p.drawEllipse(QPointF(49, 49), 13, 13);
    p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Clears the disc's gradient brush, which would otherwise fill the area between the tick's
    // strokes.
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(43, 49);
    tick.lineTo(47.5, 53.5);
    tick.lineTo(55, 44);
    p.drawPath(tick);
    p.restore();
}

void ApplicationIcon()
{
    // 128: the application icon, 256 pixels with smaller renderings beside it.
    for (int size : {256, 48, 32, 16}) {
        QImage image = Canvas(size, size);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Each size is drawn afresh from the shapes rather than shrunk from the large image. At 16
        // pixels the scale is 0.25, so the 11 pixel lettering comes out under 3 pixels high.
        DrawMark(p, QRectF(0, 0, size, size));
        p.end();
        // Gives 128.png for the large image and 128-48.png, 128-32.png and 128-16.png for the
        // others.
        Save(image, size == 256 ? "128" : QString("128-%1").arg(size));
    }
}

void ListImage()
{
    // 171: 20 x 20 list image; black is its mask colour, so the glyph avoids pure black.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // Smoothed edges would mix with the black background into dark shades that are not the mask
    // colour and would remain as a fringe around the glyph.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x40, 0x44, 0x4a));
    p.setBrush(QColor(0xf2, 0xf4, 0xf6));
    p.drawRect(3, 1, 13, 17);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(1, 10, 12, 6);
    p.setPen(QColor(0x9a, 0xa3, 0xae));
    for (int y = 4; y <= 8; y += 2)
        p.drawLine(6, y, 13, y);
    p.setPen(Qt::white);
    // Bare strokes three pixels high stand for the lettering on the red band.
    p.drawLine(3, 12, 3, 14);
    p.drawLine(6, 12, 6, 14);
    p.drawLine(9, 12, 10, 12);
    p.drawLine(9, 12, 9, 14);
    p.end();
    Save(image, "171");
}

QFont TitleFont(int pixels, bool bold)
{
    QFont f("DejaVu Sans", 1);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void HeaderBand()
{
    // 172: 645 x 65, drawn at the top of every page. The right part stays calm:
    // the header buttons and the preview button lie over it.
    QImage image(645, 65, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 65);
    g.setColorAt(0, QColor(0x4a, 0x4e, 0x55));
    g.setColorAt(0.45, QColor(0x2c, 0x2f, 0x34));
    g.setColorAt(1, QColor(0x17, 0x18, 0x1b));
    // This fill covers the whole image and must come first, since the image was created without
    // any defined content.
    p.fillRect(image.rect(), g);
    QLinearGradient sheen(0, 0, 645, 0);
    // The sheen fades from the left edge to nothing at 0.6 of the width, x = 387, and stays fully
    // transparent beyond, over the top 30 rows only.
    sheen.setColorAt(0, QColor(0x7f, 0x9c, 0xbd, 70));
    sheen.setColorAt(0.6, QColor(0x7f, 0x9c, 0xbd, 0));
    p.fillRect(QRect(0, 0, 645, 30), sheen);
    p.setPen(QColor(0x7f, 0x9c, 0xbd));
    p.drawLine(0, 64, 645, 64);
    DrawMark(p, QRectF(12, 6, 52, 52));
    p.setFont(TitleFont(24, true));
    p.setPen(QColor(0xf2, 0xf4, 0xf7));
    p.drawText(QRectF(74, 8, 280, 30), Qt::AlignLeft | Qt::AlignVCenter, "Pagewright");
    p.setFont(TitleFont(12, false));
    p.setPen(QColor(0xa9, 0xc8, 0xea));
    p.drawText(QRectF(76, 38, 280, 18), Qt::AlignLeft | Qt::AlignVCenter, "PDF repair wizard");
    p.end();
    Save(image, "172");
}

void AboutBitmap()
{
    // 153: 330 x 201, fills the About box; the OK button sits at (135, 159).
    QImage image(330, 201, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 201);
    g.setColorAt(0, QColor(0x3d, 0x41, 0x47));
    g.setColorAt(1, QColor(0x16, 0x17, 0x1a));
    p.fillRect(image.rect(), g);
    p.setPen(QColor(0x7f, 0x9c, 0xbd));
    p.setBrush(Qt::NoBrush);
    // The half pixel offset centres the 1 wide pen on the outermost pixels, from 0.5 to 329.5
    // across, so smoothing does not blur the frame over two columns.
    p.drawRect(QRectF(0.5, 0.5, 329, 200));
    DrawMark(p, QRectF(16, 18, 72, 72));
    p.setFont(TitleFont(22, true));
    p.setPen(QColor(0xf2, 0xf4, 0xf7));
    // The name and version are part of the picture, so a change to either needs this text edited
    // and the images drawn again.
    p.drawText(QRectF(100, 22, 220, 28), Qt::AlignLeft | Qt::AlignVCenter, "Pagewright v3.0");
    p.setFont(TitleFont(12, false));
    p.setPen(QColor(0xa9, 0xc8, 0xea));
    p.drawText(QRectF(101, 52, 220, 18), Qt::AlignLeft | Qt::AlignVCenter, "Repairs damaged PDF files");
    p.setFont(TitleFont(10, false));
    p.setPen(QColor(0xc8, 0xcd, 0xd4));
    p.drawText(QRectF(101, 74, 220, 16), Qt::AlignLeft | Qt::AlignVCenter, "Standard and Advanced recovery");
    p.drawText(QRectF(16, 112, 298, 16), Qt::AlignHCenter | Qt::AlignVCenter,
               "Built with Qt and MuPDF");
    p.setPen(QColor(0x7f, 0x9c, 0xbd, 120));
    p.drawLine(16, 104, 314, 104);
    p.drawLine(16, 136, 314, 136);
    p.end();
    Save(image, "153");
}

// The marks inside checked check boxes and radio buttons (style sheet images).
void IndicatorMarks()
{
    // Both marks are white on a transparent canvas, so they show only over a darker box or button.
    // They are saved under names instead of resource ids.
    QImage check = Canvas(12, 12);
    QPainter p(&check);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(2.5, 6.5);
    tick.lineTo(5, 9);
    tick.lineTo(9.5, 3);
    p.drawPath(tick);
    p.end();
    Save(check, "indicator-check");

    QImage dot = Canvas(12, 12);
    QPainter q(&dot);
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(Qt::NoPen);
    q.setBrush(Qt::white);
    q.drawEllipse(QPointF(6, 6), 2.6, 2.6);
    q.end();
    Save(dot, "indicator-radio");
}

}  // namespace

// Returns 2 for wrong usage and 0 once every image is written; a failed write exits with 1 from
// Save.
int main(int argc, char** argv)
{
    // Must exist before any text is drawn, because Qt's fonts depend on it. It also takes the
    // options Qt knows out of argc and argv, so the count is checked only afterwards.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    // These calls may run in any order, as each writes its own files and shares only the output
    // folder, which must be set before them.
    ButtonImages();
    HeaderIcons();
    InformationIcon();
    OkImage();
    ApplicationIcon();
    ListImage();
    HeaderBand();
    AboutBitmap();
    IndicatorMarks();
    return 0;
}
