#include "platform/Services.h"

namespace klom::platform {

Services& services()
{
    static Services current;
    return current;
}

} // namespace klom::platform
