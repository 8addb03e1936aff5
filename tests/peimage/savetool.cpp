// Opens a PE file and saves it to another path, so that tests can run a save
// in a process of its own (as another user, or to kill it).
// Usage: qv_savetool <source> <target>. Exit code 0 when saved, 1 when not.

#include "peimage.h"

#include <QCoreApplication>
#include <QTextCodec>

#include <cstdio>

int main(int argc, char* argv[])
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qv_savetool <source> <target>\n");
        return 2;
    }
    PeImage image(args[1]);
    if (!image.fileBuffer()) {
        std::fprintf(stderr, "not a PE file\n");
        return 2;
    }
    const bool saved = image.save(args[2]);
    std::printf("%s\n", saved ? "saved" : "failed");
    return saved ? 0 : 1;
}
