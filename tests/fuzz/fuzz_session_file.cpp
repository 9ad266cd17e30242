// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the store's ".session" file, up to the size it reads: decoding refuses them or
// gives variables and an identity, which are then checked against this system as the daemon
// does, without a crash or undefined behaviour.
#include "registrations/LoginIdentity.h"
#include "registrations/SessionFile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > SessionFile::MaxSize)
        return 0;
    const Result<SessionFile::Handed> handed =
        SessionFile::Decode(std::string(reinterpret_cast<const char*>(data), size), ".session");
    if (!handed.Ok())
        return 0;
    if (handed.Value().writer)
        handed.Value().writer->Check();
    for (const auto& [name, value] : handed.Value().variables)
        LoginIdentity::Of({{name, value}}, value.c_str(), value.c_str());
    return 0;
}
