#include "untMainLink.h"

IMainWindowLink* MainWindowLink = nullptr;
