#pragma once

// Qt's PDF writer gives each embedded font a map from its glyphs back to text for the characters
// of the Basic Multilingual Plane only: an emoji or another character beyond U+FFFF is drawn,
// but the PDF's text (search, copy, pdftotext) leaves it out. This adds those characters to the
// fonts' maps of a finished PDF as an incremental update appended to it, so the pages themselves
// stay byte for byte as Qt wrote them.
//
// Qt numbers a font's glyphs in the PDF in the order they were first drawn, so the glyphs left
// without text are, in order, the characters beyond U+FFFF that the font drew first to last. A
// font whose count of such glyphs differs from what was drawn in it is left as it is. Main
// thread only (fonts).

#include <QByteArray>
#include <QFont>
#include <QStringList>

// texts: every text drawn into the PDF with font, in drawing order (those without a character
// beyond U+FFFF may be left out). Returns pdf itself when nothing needs adding or the PDF is not
// as Qt writes it.
[[nodiscard]] QByteArray withTextBeyondBmp(const QByteArray& pdf, const QStringList& texts,
                                           const QFont& font);
