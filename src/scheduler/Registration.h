#pragma once

#include "RegistrationTrigger.h"

#include <cstdint>

// One registration of the store: its handle (non-zero) and its trigger.
struct Registration {
    std::uint32_t handle = 0;
    RegistrationTrigger trigger;
};
