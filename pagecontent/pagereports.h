#pragma once

#include "pagereport.h"

class PeImage;

// What qvpe writes for the pages that are more than their rows: the rows
// with the lists beside them, as the window's pages show them.
void optionalPage(const PeImage& image, Report& report);
void exportsPage(const PeImage& image, Report& report);
void importsPage(const PeImage& image, Report& report);
void iatPage(const PeImage& image, Report& report);
void relocsPage(const PeImage& image, Report& report);
void exceptionsPage(const PeImage& image, Report& report);
void delayPage(const PeImage& image, Report& report);
void resourcesPage(const PeImage& image, Report& report);
