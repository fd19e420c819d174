#pragma once
// Makes the built-in icons and help pages (":/icons/...", ":/help/...") available.
void InitKlomResources();
