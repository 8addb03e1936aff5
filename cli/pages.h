#pragma once

#include "pagereport.h"

#include <QStringList>

class PeImage;

// The pages qvpe prints, by command name, in the order of the window's tabs.
QStringList pageNames();
bool isPageName(const QString& name);
// What page `name` shows for `image`: the same rows, texts and lists as the
// window's page (and the lists beside it, for every row that has one).
Report pageReport(const PeImage& image, const QString& name);
