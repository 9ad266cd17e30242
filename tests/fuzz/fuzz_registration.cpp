// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a registration file, up to the size the store reads: decoding refuses them or
// gives a registration, without a crash or undefined behaviour.
#include "registrations/RegistrationCodec.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > RegistrationCodec::MaxFileSize)
        return 0;
    RegistrationCodec::Decode(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
