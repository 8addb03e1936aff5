/*
 * Lists an image's exports through walkExports. exportListing gives every function, by name or
 * else by its ordinal in hexadecimal, and exportedNames gives only the named ones. Both return an
 * empty list when no export directory was found.
 */
#include "debuglog.h"
#include "exportwalk.h"
#include "peimage.h"

QStringList PeImage::exportListing() const
{
    QStringList texts;
    if (!fileBuffer_)
        return texts;
    if (!exportDirectory_) {
        qCDebug(qvDebug) << "导出表空";
        return texts;
    }
    const ExportWalk walk = walkExports(*this);
    texts.reserve(walk.functions.size());
    for (const ExportedFunction& function : walk.functions)
        texts << (function.hasName ? function.name : QString::number(function.ordinal, 16));
    return texts;
}

QStringList PeImage::exportedNames() const
{
    QStringList names;
    if (!exportDirectory_)
        return names;
    for (const ExportedFunction& function : walkExports(*this).functions) {
        if (function.hasName)
            names << function.name;
    }
    return names;
}
