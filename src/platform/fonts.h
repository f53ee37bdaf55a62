#pragma once
// Installed fonts, through fontconfig.
#include <string>
#include <vector>

namespace vc {

struct InstalledFont {
    std::string family;
    std::string file;
};

// Every font file fontconfig knows, with its family name, sorted by family.
std::vector<InstalledFont> InstalledFonts();
// The family name stored in a font file, or empty when the file is no font fontconfig can read.
std::string FontFamilyOfFile(const std::string& path);

struct TextFont {
    std::string family;
    std::string style;
    std::string file;
    bool draws_chinese = false; // has a glyph for U+4E2D
};

// The installed font files a text drawn over the video can use: .ttf, .otf and .ttc, one entry
// per file (a collection's first face, which is the one drawn), sorted by family and style.
std::vector<TextFont> TextFonts();
// Of `fonts`, the file to draw text with when the user has chosen none: the font fontconfig
// picks for Chinese sans-serif text when it is among them, else the first that draws Chinese,
// else the first; empty for no fonts.
std::string DefaultTextFontFile(const std::vector<TextFont>& fonts);

} // namespace vc
