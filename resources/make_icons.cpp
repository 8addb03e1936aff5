// Draws the icon set under img/ and the application icon of the desktop's
// hicolor theme under icons/. The build does not run this; the PNGs are
// committed. Regenerate from this folder with:
//   g++ -std=c++17 -fPIC make_icons.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_icons
//   /tmp/make_icons img icons/hicolor
// Shapes only (no text), so the output does not depend on the installed fonts.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTextStream>

#include <functional>

namespace {

// Shared palette: outline, paper and paperShade draw the document pages, textLine their ruled
// lines, and blue with blueDark the floppy, arrows, status bar and help circle.
const QColor outline(80, 86, 94);
const QColor paper(255, 255, 255);
const QColor paperShade(222, 226, 231);
const QColor textLine(150, 158, 168);
const QColor blue(47, 109, 181);
const QColor blueDark(30, 70, 120);

// Thin lines sit on pixel centres (x.5) so a 1 px stroke stays sharp at 16 px.
QPen pen(const QColor& color, qreal width = 1.0)
{
    // Round caps and joins make line ends and polygon corners look alike in every icon; the width
    // is in painter units, which are pixels for the flat icons because their painter is never
    // scaled.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A page whose top-right corner is cut off by `fold`, then the folded flap filled in the shade
// colour. A fold of 0, as for drawCopy's back page, gives a plain rectangle and an empty flap.
void drawPage(QPainter& p, const QRectF& r, qreal fold)
{
    QPolygonF page;
    page << r.topLeft() << QPointF(r.right() - fold, r.top()) << QPointF(r.right(), r.top() + fold) << r.bottomRight()
         << r.bottomLeft();
    p.setPen(pen(outline));
    p.setBrush(paper);
    p.drawPolygon(page);
    QPolygonF corner;
    corner << QPointF(r.right() - fold, r.top()) << QPointF(r.right() - fold, r.top() + fold)
           << QPointF(r.right(), r.top() + fold);
    p.setBrush(paperShade);
    p.drawPolygon(corner);
}

// Draws `count` horizontal rules 2 units apart starting at `top`: drawCopy's call with top 8.5 and
// count 3 draws them at 8.5, 10.5 and 12.5.
void drawTextLines(QPainter& p, qreal left, qreal right, qreal top, int count)
{
    p.setPen(pen(textLine));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + 2 * i), QPointF(right, top + 2 * i));
}

void drawNew(QPainter& p)
{
    // The page spans x 3.5 to 13.5 and y 1.5 to 14.5, with a 4-unit fold.
    drawPage(p, QRectF(3.5, 1.5, 10, 13), 4);
}

void drawOpen(QPainter& p)
{
    // The folder's back with its tab runs from the bottom-left up over the tab and down to y 7.5,
    // where the flap begins; drawPath fills it as if closed.
    QPainterPath back;
    back.moveTo(1.5, 13.5);
    back.lineTo(1.5, 3.5);
    back.lineTo(5.5, 3.5);
    back.lineTo(7, 5);
    back.lineTo(12.5, 5);
    back.lineTo(12.5, 7.5);
    p.setPen(pen(QColor(168, 118, 24)));
    p.setBrush(QColor(226, 170, 52));
    p.drawPath(back);

    // The flap is drawn after the back so it hides the back's lower half, and its top edge reaches
    // x 15 past the back's right side to look tilted open.
    QPolygonF flap;
    flap << QPointF(1.5, 13.5) << QPointF(4.5, 7.5) << QPointF(15, 7.5) << QPointF(12.5, 13.5);
    p.setBrush(QColor(250, 208, 96));
    p.drawPolygon(flap);
}

// Both measures scale with the rectangle: for drawSave's 13-unit square the cut corner is about
// 2.17 units and one unit of the 12-unit grid about 1.08.
void drawFloppy(QPainter& p, const QRectF& r)
{
    const qreal cut = r.width() / 6;
    QPolygonF body;
    body << r.topLeft() << QPointF(r.right() - cut, r.top()) << QPointF(r.right(), r.top() + cut) << r.bottomRight()
         << r.bottomLeft();
    p.setPen(pen(blueDark));
    p.setBrush(blue);
    p.drawPolygon(body);

    // Metal shutter with its slot, then the white label.
    const qreal unit = r.width() / 12;
    // The shutter sits on the top edge across the middle half; the dark slot is placed near its
    // right end and the label fills from 7 grid units down to the bottom.
    QRectF shutter(r.left() + 3 * unit, r.top(), 6 * unit, 4 * unit);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 222, 232));
    p.drawRect(shutter);
    p.setBrush(blueDark);
    p.drawRect(QRectF(shutter.right() - 2 * unit, shutter.top() + unit, 1.2 * unit, 2.4 * unit));
    p.setBrush(paper);
    p.drawRect(QRectF(r.left() + 2 * unit, r.top() + 7 * unit, 8 * unit, r.bottom() - r.top() - 7 * unit));
    p.setPen(pen(textLine));
    p.drawLine(QPointF(r.left() + 3 * unit, r.top() + 9 * unit), QPointF(r.left() + 9 * unit, r.top() + 9 * unit));
}

void drawSave(QPainter& p)
{
    drawFloppy(p, QRectF(1.5, 1.5, 13, 13));
}

void drawSaveAs(QPainter& p)
{
    // A smaller floppy pushed into the top-left so the pencil has the bottom-right corner free.
    drawFloppy(p, QRectF(0.5, 0.5, 11, 11));

    // Pencil lying from the bottom-left tip up to the top-right end.
    p.save();
    // After the translation and a -45° turn, the pencil's local x axis points up-right, so the tip
    // drawn at negative x points down-left; save and restore keep this transform and the pen
    // changes from leaking out.
    p.translate(11.2, 11.8);
    p.rotate(-45);
    p.setPen(pen(QColor(120, 70, 10)));
    p.setBrush(QColor(245, 170, 50));
    // Body from x -3 to 4.5, eraser from 4.5 to 6.3, wooden tip from -6 to -3 with the dark lead
    // over its last unit.
    p.drawRect(QRectF(-3, -1.6, 7.5, 3.2));
    p.setBrush(QColor(230, 120, 140));
    p.drawRect(QRectF(4.5, -1.6, 1.8, 3.2));
    QPolygonF tip;
    tip << QPointF(-3, -1.6) << QPointF(-6, 0) << QPointF(-3, 1.6);
    p.setBrush(QColor(250, 226, 180));
    p.drawPolygon(tip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    QPolygonF lead;
    lead << QPointF(-5, -0.55) << QPointF(-6, 0) << QPointF(-5, 0.55);
    p.drawPolygon(lead);
    p.restore();
}

void drawTurnArrow(QPainter& p)
{
    // Left-pointing head, shaft running right and bending back down.
    QPainterPath shaft;
    // The shaft starts at x 5, inside the head's span of 1 to 6, so no gap shows between them.
    shaft.moveTo(5, 5.5);
    shaft.lineTo(9.5, 5.5);
    // The arc's box has its top centre at (9.5, 5.5), where the straight part ends; a -180° sweep
    // turns clockwise down to (9.5, 12.5), from where the line runs back left.
    shaft.arcTo(QRectF(6, 5.5, 7, 7), 90, -180);
    shaft.lineTo(5.5, 12.5);
    p.setPen(pen(blue, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);

    QPolygonF head;
    head << QPointF(1, 5.5) << QPointF(6, 1.5) << QPointF(6, 9.5);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPolygon(head);
}

void drawUndo(QPainter& p)
{
    drawTurnArrow(p);
}

void drawRedo(QPainter& p)
{
    // Mirrors x to 16 - x, so the undo arrow points the other way; the painter is discarded after
    // this icon, so the transform needs no undoing.
    p.translate(16, 0);
    p.scale(-1, 1);
    drawTurnArrow(p);
}

void drawCut(QPainter& p)
{
    const QColor steel(110, 118, 128);
    // The two blades are mirror images about x = 8, as are the finger rings, so they cross at the
    // pivot dot drawn last over them.
    QPolygonF bladeA;
    bladeA << QPointF(10.6, 0.8) << QPointF(11.8, 1.6) << QPointF(6.4, 10.4) << QPointF(5.2, 9.6);
    QPolygonF bladeB;
    bladeB << QPointF(5.4, 0.8) << QPointF(4.2, 1.6) << QPointF(9.6, 10.4) << QPointF(10.8, 9.6);
    p.setPen(pen(steel.darker(130), 0.6));
    p.setBrush(QColor(168, 176, 186));
    p.drawPolygon(bladeA);
    p.drawPolygon(bladeB);

    p.setPen(pen(QColor(200, 50, 50), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12.3), 2.4, 2.4);
    p.drawEllipse(QPointF(11.5, 12.3), 2.4, 2.4);

    p.setPen(Qt::NoPen);
    p.setBrush(steel.darker(150));
    p.drawEllipse(QPointF(8, 5.9), 0.9, 0.9);
}

void drawCopy(QPainter& p)
{
    // The back page goes first so the front page, drawn over it, hides the overlap; only the front
    // page gets ruled lines.
    drawPage(p, QRectF(1.5, 1.5, 8, 10), 0);
    drawPage(p, QRectF(6.5, 4.5, 8, 10), 3);
    drawTextLines(p, 8.5, 12.5, 8.5, 3);
}

void drawPaste(QPainter& p)
{
    p.setPen(pen(QColor(120, 78, 36)));
    p.setBrush(QColor(196, 140, 80));
    // Board, then the sheet on it, then the clip last so it overlaps the board's top edge.
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 12.5), 1.5, 1.5);

    p.setPen(pen(outline));
    p.setBrush(paper);
    p.drawRect(QRectF(4.5, 5.5, 7, 8));
    drawTextLines(p, 6.5, 9.5, 7.5, 3);

    p.setPen(pen(QColor(90, 96, 104)));
    p.setBrush(QColor(176, 184, 194));
    p.drawRoundedRect(QRectF(5.5, 1.5, 5, 3), 1, 1);
}

void drawStatus(QPainter& p)
{
    // A window outline with a light title band at the top and a blue status bar at the bottom
    // holding two white marks.
    p.setPen(pen(outline));
    p.setBrush(paper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 206, 226));
    p.drawRect(QRectF(2, 3, 12, 2));

    p.setBrush(blue);
    p.drawRect(QRectF(2, 10, 12, 3));
    p.setBrush(paper);
    p.drawRect(QRectF(3, 11, 5, 1));
    p.drawRect(QRectF(11, 11, 2, 1));
}

void drawHelp(QPainter& p)
{
    p.setPen(pen(blueDark));
    p.setBrush(blue);
    p.drawEllipse(QPointF(8, 8), 7, 7);

    QPainterPath hook;
    // The arc starts at 160° and sweeps 250° clockwise, ending at the bottom of its circle, (8,
    // 8.2), right above the short stem down to 9.6; the dot below is drawn separately.
    hook.arcMoveTo(QRectF(5.6, 3.4, 4.8, 4.8), 160);
    hook.arcTo(QRectF(5.6, 3.4, 4.8, 4.8), 160, -250);
    hook.lineTo(8, 9.6);
    p.setPen(pen(paper, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    p.drawEllipse(QPointF(8, 12.1), 1.1, 1.1);
}

// Drawn on a 24-unit grid: used unscaled for the 24 px toolbar logo and scaled by main for each
// hicolor size.
void drawOffic(QPainter& p)
{
    // Application logo: a dark document carrying the letters "PE".
    QPolygonF doc;
    doc << QPointF(3.5, 1.5) << QPointF(15.5, 1.5) << QPointF(20.5, 6.5) << QPointF(20.5, 22.5) << QPointF(3.5, 22.5);
    p.setPen(pen(QColor(18, 58, 86)));
    p.setBrush(QColor(31, 95, 139));
    p.drawPolygon(doc);
    QPolygonF corner;
    corner << QPointF(15.5, 1.5) << QPointF(15.5, 6.5) << QPointF(20.5, 6.5);
    p.setBrush(QColor(120, 170, 205));
    p.drawPolygon(corner);

    QPainterPath letters;
    letters.moveTo(6.5, 18.5);
    letters.lineTo(6.5, 9.5);
    letters.lineTo(9, 9.5);
    // The P's bowl: a clockwise half circle from the top of its box down to y 14, then back left
    // to the stem.
    letters.arcTo(QRectF(7, 9.5, 4.5, 4.5), 90, -180);
    letters.lineTo(6.5, 14);
    // The E is drawn from its top right bar down the stem to the bottom bar, with the middle bar
    // as a separate stroke.
    letters.moveTo(17.5, 9.5);
    letters.lineTo(13.5, 9.5);
    letters.lineTo(13.5, 18.5);
    letters.lineTo(17.5, 18.5);
    letters.moveTo(13.5, 14);
    letters.lineTo(16.5, 14);
    // Square caps and miter joins keep the letters' corners sharp, unlike the round ones pen()
    // gives.
    p.setPen(QPen(paper, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(letters);
}

const QColor branch(96, 100, 106);

void drawTreeOpen(QPainter& p)
{
    QPolygonF arrow;
    // Both tree markers are filled triangles in a 10 px square: this one points right,
    // drawTreeClose's points down.
    arrow << QPointF(3, 1) << QPointF(8, 5) << QPointF(3, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(branch);
    p.drawPolygon(arrow);
}

void drawTreeClose(QPainter& p)
{
    QPolygonF arrow;
    arrow << QPointF(1, 3) << QPointF(9, 3) << QPointF(5, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(branch);
    p.drawPolygon(arrow);
}

// One flat icon: the file it is written to under the output folder, its square size in pixels and
// the function that draws it in pixel units.
struct Icon {
    const char* name;
    int size;
    std::function<void(QPainter&)> draw;
};

} // namespace

int main(int argc, char* argv[])
{
    QTextStream err(stderr);
    // Exit code 2 for wrong usage, 1 for any folder or file that cannot be written; a failure
    // stops at once and leaves the files written before it.
    if (argc != 2 && argc != 3) {
        err << "usage: make_icons <output folder> [<hicolor folder>]\n";
        return 2;
    }
    // The output folder is used as given; only the theme's size folders are made with mkpath.
    const QDir out(QString::fromLocal8Bit(argv[1]));

    const Icon icons[] = {
        {"newImg.png", 16, drawNew},        {"openImg.png", 16, drawOpen},        {"saveImg.png", 16, drawSave},
        {"saveAsImg.png", 16, drawSaveAs},  {"undo.png", 16, drawUndo},           {"redoImg.png", 16, drawRedo},
        {"cut.png", 16, drawCut},           {"copy.png", 16, drawCopy},           {"pasteImg.png", 16, drawPaste},
        {"statusImg.png", 16, drawStatus},  {"help.png", 16, drawHelp},           {"officImg.png", 24, drawOffic},
        {"treeopen.png", 10, drawTreeOpen}, {"treeclose.png", 10, drawTreeClose},
    };

    // The logo at every size the desktop asks for, drawn at each size rather
    // than scaled from one picture, so the small ones stay sharp.
    if (argc == 3) {
        const QDir theme(QString::fromLocal8Bit(argv[2]));
        // Each size gets its own size/apps folder holding the same logo file.
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString folder = QStringLiteral("%1x%1/apps").arg(size);
            if (!theme.mkpath(folder)) {
                err << "cannot make " << theme.filePath(folder) << "\n";
                return 1;
            }
            // Painting happens in the premultiplied format; the image is converted to plain ARGB32
            // only when saved.
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Maps drawOffic's 24-unit grid onto the image: 48 px gives a factor of 2, 16 px two
            // thirds.
            painter.scale(size / 24.0, size / 24.0);
            drawOffic(painter);
            painter.end();
            const QString path = theme.filePath(folder + QStringLiteral("/quorvane.png"));
            if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
                err << "cannot write " << path << "\n";
                return 1;
            }
        }
    }

    // Flat icons are drawn unscaled, one unit per pixel, at each entry's own size.
    for (const Icon& icon : icons) {
        QImage image(icon.size, icon.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.draw(painter);
        painter.end();
        const QString path = out.filePath(QString::fromLatin1(icon.name));
        if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
