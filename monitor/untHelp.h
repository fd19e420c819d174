#pragma once
// The program's help: a short HTML guide built into the program and copied into the help
// folder of the program's folder when it is first asked for, opened with the desktop's
// browser. Each window, page and group names a help context; the guide has an anchor
// "context-N" for each.
#include <string>

// The help folder (the program's folder followed by "help/").
std::string HelpFolder();
// Copies the built-in pages into the help folder, replacing what differs. False when the
// folder cannot be written.
bool InstallHelpPages();
// The page that opens a help context: a small page in the help folder that forwards the
// browser to the context's anchor (an anchor does not survive every desktop's opener).
std::string HelpContextPage(int context);
// Open the guide's contents, or its topic of a help context.
void ShowHelpContents();
void ShowHelpContext(int context);

class QObject;
// Makes F1 open the help of the nearest widget, from the one that has the focus up through
// its parents, that carries a help context (an int property "helpContext"). Installed once on
// the application, so every window, page and group gets its help by setting the property.
void InstallHelpKey(QObject* application);
