#pragma once
// One reset for every global of the foundation, so each test starts from the state the
// program starts in. Each unit that owns globals registers its reset once, at static
// initialisation: `static const bool registered = RegisterGlobalReset([] { ... });`.
#include <functional>

bool RegisterGlobalReset(std::function<void()> reset);
// Runs every registered reset, in registration order.
void ResetAllGlobals();
