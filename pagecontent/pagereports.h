#pragma once

#include "pagereport.h"

class PeImage;

// What qvpe writes for the pages that are more than their rows: the rows
// with the lists beside them, as the window's pages show them, given to the
// sink a top-level row at a time.
void optionalPage(const PeImage& image, RowSink& sink);
void exportsPage(const PeImage& image, RowSink& sink);
void importsPage(const PeImage& image, RowSink& sink);
void iatPage(const PeImage& image, RowSink& sink);
void relocsPage(const PeImage& image, RowSink& sink);
void exceptionsPage(const PeImage& image, RowSink& sink);
void delayPage(const PeImage& image, RowSink& sink);
void resourcesPage(const PeImage& image, RowSink& sink);
// The section table from its rows made a section at a time.
void sectionsPage(const PeImage& image, RowSink& sink);
