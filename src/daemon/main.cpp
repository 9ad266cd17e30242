// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonHandover.h"
#include "DaemonLoop.h"
#include "RegistrationList.h"
#include "TerminalText.h"
#include "registrations/RegistrationStore.h"
#include "registrations/StoreFolder.h"

#include <cstdio>
#include <string>

// Chooses one action by the argument count and the first word: with no argument it serves the
// default store folder, and whatever matches no branch, even a known option followed by another
// word, ends with status 2.
int main(int argc, char** argv) {
    const std::string folder = StoreFolder::DefaultPath();
    if (argc == 1)
        return DaemonLoop(folder).Run();
    const std::string option = argv[1];
    if (argc == 2 && (option == "--help" || option == "-h")) {
        std::fputs(TerminalText::Get(Phrase::Usage), stdout);
        return 0;
    }
    if (argc == 2 && option == "--replace") {
        // Must come before Run, which serves the same folder.
        DaemonHandover::StopServing(folder);
        return DaemonLoop(folder).Run();
    }
    if (argc == 2 && option == "--list")
        return RegistrationList::Print(RegistrationStore(folder));
    // The translated phrase is itself the format, so its one conversion in each language must be a
    // %s.
    std::fprintf(stderr, TerminalText::Get(Phrase::UnknownOption), option.c_str());
    return 2;
}
