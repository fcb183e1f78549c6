// SPDX-License-Identifier: GPL-3.0-or-later
// Every key of the settings document (~/.RuoData/Torvia/data.json), with its
// type and default. Read them through AppData::boolSetting, textSetting and
// intSetting, which know the defaults.
#pragma once

namespace torvia::keys {

inline constexpr const char DONE[] = "DONE";           // "TRUE" once the first-run dialogs were accepted
inline constexpr const char GNOMEUI[] = "GNOMEUI";     // bool, false (set false at every start)
inline constexpr const char ANIMATE[] = "ANIMATE";     // bool, true
inline constexpr const char HCONTRAST[] = "HCONTRAST"; // bool, false
inline constexpr const char MAXSIZE[] = "MAXSIZE";     // bool, false
inline constexpr const char NOTIFIMPUPDATESONLY[] = "NOTIFIMPUPDATESONLY"; // bool, false
inline constexpr const char FLATPAK[] = "FLATPAK";                         // bool, false
inline constexpr const char AUTOTHEMECOLOR[] = "AUTOTHEMECOLOR"; // bool, false; removed when a theme is chosen by hand
inline constexpr const char AUTOPLAY[] = "AUTOPLAY";             // bool, true
inline constexpr const char customPaths[] = "customPaths";       // list of paths, empty
inline constexpr const char CUSTOMSCRIPTS[] = "CUSTOMSCRIPTS";   // list of {"name", "location", "run"}, empty
inline constexpr const char autoUpdateBackup[] = "autoUpdateBackup"; // bool, false
inline constexpr const char bgUpdateBackup[] = "bgUpdateBackup";     // bool, false
inline constexpr const char smallerConfig[] = "smallerConfig";       // bool, false
inline constexpr const char instEnabledExts[] = "instEnabledExts";   // bool, false
inline constexpr const char confData[] = "confData";     // map "theme", "icon", "exts", "kx+", "wal" -> bool, all true
inline constexpr const char backUPLoc[] = "backUPLoc";   // folder, absent
inline constexpr const char lastBackUp[] = "lastBackUp"; // "<day>-<month>-<year> at <hh>:<mm>", absent
inline constexpr const char maxExts[] = "maxExts";       // integer, 10
inline constexpr const char lastVersSkipped[] = "lastVersSkipped"; // map release -> count, absent

} // namespace torvia::keys
