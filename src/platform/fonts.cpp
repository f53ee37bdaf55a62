/*
 * Lists installed fonts through fontconfig and picks a default for drawing text over the video.
 * Each query builds a pattern and an object set, asks FcFontList for the fonts, copies the wanted
 * strings out and sorts the result. The unique_ptr deleters release every fontconfig object on
 * each return path. TextFonts narrows the list to first faces of .ttf, .otf and .ttc files and
 * marks which can draw Chinese. DefaultTextFontFile then chooses only among those entries.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace vc {

namespace {
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetFree {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetFree {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// Only the text after the last dot is compared, case-insensitively, so "Font.TTF" passes. A path
// with no dot fails, and so does a path whose only dot is in a folder name, because that tail
// contains '/'.
bool HasTextFontExtension(const std::string& file) {
    const auto dot = file.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = file.substr(dot + 1);
    // Each char is passed to tolower through unsigned char, because negative values such as UTF-8
    // bytes are undefined for tolower.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "ttf" || ext == "otf" || ext == "ttc";
}

constexpr FcChar32 kChineseProbe = 0x4E2D; // 中

std::string StringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    // Only the object's first value (index 0) is read; a missing object or a null value gives an
    // empty string, which callers use to drop the font.
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    // The text is copied into the std::string before the pattern that owns it is destroyed.
    return reinterpret_cast<const char*>(value);
}
} // namespace

std::vector<InstalledFont> InstalledFonts() {
    std::vector<InstalledFont> fonts;
    // An empty pattern matches every font, so FcFontList returns all of them with only family and
    // file filled in.
    std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(FcObjectSetBuild(FC_FAMILY, FC_FILE, nullptr));
    std::unique_ptr<FcFontSet, FontSetFree> set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set)
        return fonts;
    for (int i = 0; i < set->nfont; ++i) {
        InstalledFont font{StringOf(set->fonts[i], FC_FAMILY), StringOf(set->fonts[i], FC_FILE)};
        // Entries lacking a family or a file are left out, so every returned font has both.
        if (!font.family.empty() && !font.file.empty())
            fonts.push_back(std::move(font));
    }
    std::sort(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
        // Ties on family are broken by file, so the order does not depend on fontconfig's listing
        // order.
        return a.family != b.family ? a.family < b.family : a.file < b.file;
    });
    return fonts;
}

std::string FontFamilyOfFile(const std::string& path) {
    int count = 0;
    std::unique_ptr<FcPattern, PatternFree> pattern(
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count));
    if (!pattern)
        return {};
    return StringOf(pattern.get(), FC_FAMILY);
}

std::vector<TextFont> TextFonts() {
    std::vector<TextFont> fonts;
    std::unique_ptr<FcPattern, PatternFree> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, ObjectSetFree> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_CHARSET, nullptr));
    std::unique_ptr<FcFontSet, FontSetFree> set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set)
        return fonts;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        int index = 0;
        // A font with no index value counts as face 0 and is kept.
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && index != 0)
            continue; // drawtext draws a collection's first face only
        TextFont entry{StringOf(font, FC_FAMILY), StringOf(font, FC_STYLE), StringOf(font, FC_FILE), false};
        if (entry.family.empty() || !HasTextFontExtension(entry.file))
            continue;
        FcCharSet* chars = nullptr;
        // A font without character-set information counts as not drawing Chinese.
        entry.draws_chinese = FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && chars &&
                              FcCharSetHasChar(chars, kChineseProbe);
        fonts.push_back(std::move(entry));
    }
    std::sort(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
        if (a.family != b.family)
            return a.family < b.family;
        return a.style != b.style ? a.style < b.style : a.file < b.file;
    });
    return fonts;
}

std::string DefaultTextFontFile(const std::vector<TextFont>& fonts) {
    if (fonts.empty())
        return {};
    std::unique_ptr<FcPattern, PatternFree> wanted(
        FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn:style=Regular")));
    if (wanted) {
        FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
        FcDefaultSubstitute(wanted.get());
        FcResult result = FcResultNoMatch;
        std::unique_ptr<FcPattern, PatternFree> match(FcFontMatch(nullptr, wanted.get(), &result));
        if (match) {
            const std::string file = StringOf(match.get(), FC_FILE);
            for (const TextFont& font : fonts)
                if (font.file == file && font.draws_chinese)
                    return file;
        }
    }
    for (const TextFont& font : fonts)
        if (font.draws_chinese)
            return font.file;
    return fonts.front().file;
}

} // namespace vc
