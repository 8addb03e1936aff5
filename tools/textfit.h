#pragma once

class QWidget;

// Forms placed by hand (children at fixed places, no layout) were laid out
// for the Chinese texts. A longer text (English) would be cut: each button
// and label of `container` whose text does not fit grows to fit it, the
// widgets beside it on its right move over by as much, and the container
// grows with them. The containers inside it are fitted first. Texts that fit
// change nothing.
void fitTextsInPlace(QWidget* container);
