// The icons and help pages are compiled into a static library; naming its initialiser here
// keeps the linker from dropping them.
#include "untResources.h"

#include <QtCore/qglobal.h>

static void InitResourcesOnce()
{
    Q_INIT_RESOURCE(klom);
}

void InitKlomResources()
{
    static const bool done = (InitResourcesOnce(), true);
    (void)done;
}
