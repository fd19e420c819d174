/*
 * Collects reset callbacks in a function-local list, so registrations from other units' static
 * initialisers find it already constructed.
 */
#include "untReset.h"

#include <vector>

namespace {
std::vector<std::function<void()>>& resets()
{
    static std::vector<std::function<void()>> all;
    return all;
}
} // namespace

bool RegisterGlobalReset(std::function<void()> reset)
{
    resets().push_back(std::move(reset));
    return true;
}

void ResetAllGlobals()
{
    for (const auto& reset : resets())
        reset();
}
