#include "fileencoding.h"

#include <QTextCodec>

void useUtf8FileNames()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}
