#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class PeImage;

// One directory or data entry of the resource tree. The tree a loader reads
// has three levels below the root (type, name or ID, language), but nothing
// in the format stops a file from nesting deeper, pointing back up or
// sharing a subdirectory; the walk shows each place it reaches once per path.
struct ResourceNode {
    enum Kind { Directory, Data };
    enum Problem {
        None,
        Loop,        // a directory that is one of its own ancestors: shown, not walked again
        TooDeep,     // below kMaxResourceDepth: shown, not walked
        OutsideFile, // the directory or data entry does not lie wholly inside the file
    };

    Kind kind = Directory;
    Problem problem = None;
    int parent = -1;  // index in ResourceWalk::nodes; -1 for the root
    int depth = 0;    // 0 for the root
    int position = 0; // place among its parent's entries, named entries first

    // The entry of the parent directory that leads here (none for the root).
    quint64 entryOffset = 0; // file offset of the IMAGE_RESOURCE_DIRECTORY_ENTRY
    bool named = false;
    quint16 id = 0;         // when not named
    QString name;           // when named, cut at kMaxResourceNameLength characters
    bool nameCut = false;   // the name is longer than what was read, or leaves the file
    qint64 nameOffset = -1; // file offset of the name's length word; -1 when not in the file

    // The IMAGE_RESOURCE_DIRECTORY or IMAGE_RESOURCE_DATA_ENTRY; 0 when it
    // lies in no section (problem OutsideFile).
    quint64 offset = 0;
    // Directories: their entries as the walk reached them.
    QVector<int> children;
    bool childrenCut = false; // entries beyond kMaxResourceNodes were not read
    int declaredEntries = 0;  // NumberOfNamedEntries + NumberOfIdEntries

    // Data entries: where the content is.
    quint32 dataRva = 0;
    quint32 dataSize = 0;
    quint32 codePage = 0;
};

struct ResourceWalk {
    bool present = false;        // entry 2 of the data directory is not 0
    QVector<ResourceNode> nodes; // the root first, then depth first in entry order; empty without a root
    bool truncated = false;      // stopped at kMaxResourceNodes

    const ResourceNode* root() const { return nodes.isEmpty() ? nullptr : &nodes.first(); }
    // The ancestor of `index` at depth 1 (the type), or -1.
    int typeOf(int index) const;
    // The path from the root's child down to `index`, as positions among
    // each parent's entries: the stable name of a node across walks.
    QVector<int> pathOf(int index) const;
    // The node at `path` (as pathOf gives), or -1.
    int nodeAt(const QVector<int>& path) const;
};

ResourceWalk walkResources(const PeImage& image);

// The standard resource types by ID: "图标 RT_ICON", ...; for other IDs
// the number ("#%1"), for named types the name in quotes.
QString resourceTypeName(const ResourceNode& typeNode);
// "#%1" for an ID, the name in quotes for a name.
QString resourceEntryName(const ResourceNode& node);
// A language ID as the language level shows it: "0x0409 英语(美国)".
QString resourceLanguageName(quint16 languageId);

// The standard type IDs the previews decode.
enum ResourceType : quint16 {
    RT_CURSOR = 1,
    RT_BITMAP = 2,
    RT_ICON = 3,
    RT_MENU = 4,
    RT_DIALOG = 5,
    RT_STRING = 6,
    RT_FONTDIR = 7,
    RT_FONT = 8,
    RT_ACCELERATOR = 9,
    RT_RCDATA = 10,
    RT_MESSAGETABLE = 11,
    RT_GROUP_CURSOR = 12,
    RT_GROUP_ICON = 14,
    RT_VERSION = 16,
    RT_DLGINCLUDE = 17,
    RT_PLUGPLAY = 19,
    RT_VXD = 20,
    RT_ANICURSOR = 21,
    RT_ANIICON = 22,
    RT_HTML = 23,
    RT_MANIFEST = 24,
};
