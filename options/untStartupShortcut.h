#pragma once
// The start-up shortcut of the options window's "Startup Group": an XDG autostart entry
// "klom.desktop" in the autostart folder ($XDG_CONFIG_HOME/autostart), so the desktop starts
// KLOM when the user logs in. Adding and removing show no message: a failure leaves things as
// they were and the window shows which holds.
#include <string>

// The file of the entry: the autostart folder followed by "/klom.desktop".
std::string StartupShortcutFile();

// One argument of an entry's Exec line: in double quotes, with '"', '`', '$' and '\' escaped
// by a backslash inside them, '%' doubled, then written as a desktop-entry string (every '\'
// doubled, line breaks and tabs as \n, \r, \t).
std::string DesktopExecArgument(const std::string& argument);
// A desktop-entry string value: '\' doubled, line breaks and tabs escaped, a leading blank
// as \s.
std::string DesktopStringValue(const std::string& value);

// The text of the entry that starts program in folder (its working directory).
std::string StartupShortcutText(const std::string& program, const std::string& folder);

// Writes the entry for the running program, replacing one that is there; false when it could
// not be written (a text that is not UTF-8, a folder in the way, a full disk).
bool AddStartupShortcut();
// Removes the entry; a folder or anything else that is not a plain file or a link is left
// alone. False when an entry remains.
bool RemoveStartupShortcut();
// Whether the entry is there (a plain file, or a link to one).
bool StartupShortcutExists();
