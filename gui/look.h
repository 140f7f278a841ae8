#pragma once
// The fonts, colours and glyphs the windows share.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QLabel;

namespace veltrano::gui {

inline const QColor kMaroon(0x80, 0x00, 0x00);
inline const QColor kBlue(0x00, 0x00, 0xFF);
inline const QColor kRed(0xFF, 0x00, 0x00);
inline const QColor kBlack(0x00, 0x00, 0x00);

// Makes the Tahoma clone that Wine ships usable when the system has no
// Tahoma of its own, and lets the application's fonts draw the dot of γ̇
// (see look.cpp). Safe to call more than once.
void RegisterFallbackFonts();

// Tahoma at the given pixel size, or the closest sans-serif there is; it too
// draws the dot of γ̇.
QFont TahomaFont(int pixelSize);

// The completion dialog's Japanese proportional gothic (MS PGothic, or IPA
// PGothic, which is built to the same metrics), or a sans-serif.
QFont GothicFont(int pixelSize);

// Sizes a label to its text, with room for glyphs that reach below the
// font's declared descent (the Tahoma clone's "g" does).
void SizeLabelToText(QLabel& label);

// The glyphs of the OK and Close buttons.
QIcon CheckMarkGlyph();
QIcon CloseGlyph();

// The folder list's icons: a folder on the path to the one shown, and a
// folder below it.
QPixmap OpenFolderIcon();
QPixmap ClosedFolderIcon();

}  // namespace veltrano::gui
