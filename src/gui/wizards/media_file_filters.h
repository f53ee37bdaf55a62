#pragma once
// The file-dialog filters of the wizards and the media extensions behind them, built from what
// the media libraries of this build open.
#include <QStringList>

namespace vc::gui {

// "所有媒体文件 (...)" first, then one filter per kind of media (video, audio, picture sequences,
// disc files and playlists), then "所有文件 (*)". Each extension is offered in lower and upper
// case, as cameras and old systems write them.
QStringList MediaFileFilters();
// Every extension of the media filters, lower case without dots.
QStringList MediaFileExtensions();

} // namespace vc::gui
