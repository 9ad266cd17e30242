#pragma once

// What exec() of one of the program's dialogs answers.
enum DialogResult : int {
    OkResult = 1,
    CancelResult = 2,
};
