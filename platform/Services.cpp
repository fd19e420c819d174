/*
 * Keeps one lazily built service table and routes fatal messages through it.
 */
#include "platform/Services.h"

#include <stdexcept>

namespace klom::platform {

Services& services()
{
    static Services current;
    return current;
}

void ReportFatal(const std::string& message)
{
    if (services().fatal) {
        services().fatal(message);
        return;
    }
    // Only the text survives; the original exception's type is lost.
    throw std::runtime_error(message);
}

} // namespace klom::platform
