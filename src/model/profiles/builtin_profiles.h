#pragma once
// The catalogue the program starts with: the 21 categories and 147 profiles of the classic table,
// then three categories of today's codecs with their 16 profiles.
#include "model/profiles/profile_list.h"

#include <QStringList>
#include <memory>

namespace vc {

// The category names in display order.
QStringList BuiltInCategories();

inline constexpr int kClassicProfileCount = 147;
inline constexpr int kModernProfileCount = 16;

// Appends the built-in profiles, in catalogue order, to `list`; the list owns them.
void AddBuiltInProfiles(TAVProfileList& list);
// Appends only the profiles of today's codecs (the last kModernProfileCount of the built-in ones).
void AddModernProfiles(TAVProfileList& list);

// A catalogue with the built-in categories and profiles.
std::unique_ptr<TAVProfileList> CreateBuiltInCatalogue();

} // namespace vc
