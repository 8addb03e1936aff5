#pragma once

#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

class PeImage;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
struct ResourceWalk;

// What the pressed resource holds, decoded by its type: version
// information and string tables as name/value rows, manifests and other
// text as text, icons, cursors and bitmaps as images (a group as all of its
// images), anything else as a hex dump. A caption above says what is shown
// and where it lies, and when the data was cut at the end of the file.
//
// Everything shown is copied out of the image when the resource is pressed.
class ResourcePreview : public QWidget {
    Q_OBJECT
public:
    enum Kind { Nothing, Text, Table, Images, Hex };

    explicit ResourcePreview(QWidget* parent = nullptr);

    // Shows node `node` of `walk`: a data entry's content, a directory's
    // first data entry below the type level; nothing for the root and the
    // types.
    void showResource(const PeImage& image, const ResourceWalk& walk, int node);
    void clear();

    Kind kind() const { return shownKind; }
    QString caption() const;
    QString text() const;
    // Table rows as "name\tvalue", depth first.
    QStringList tableRows() const;
    QVector<QImage> images() const { return shownImages; }

    // Bytes of one resource the hex dump shows; the hex view shows all.
    static constexpr int kMaxDumpBytes = 64 * 1024;

private:
    void showText(const QString& text);
    void showHex(const QByteArray& bytes, quint64 fileOffset);
    // Each image of an .ico or .bmp file; false when none decodes.
    bool showImages(const QByteArray& file, const char* format, const QString& extra = QString());
    void setCaption(const QString& text);

    QLabel* captionLabel = nullptr;
    QStackedWidget* stack = nullptr;
    QPlainTextEdit* textView = nullptr;
    QTreeWidget* table = nullptr;
    QScrollArea* imageArea = nullptr;
    QPlainTextEdit* hexView = nullptr;
    Kind shownKind = Nothing;
    QVector<QImage> shownImages;
};
