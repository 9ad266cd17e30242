// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

// The scheduler's error convention: an operation that can fail answers a Result holding either its
// value or a readable message that names what failed (a path, a handle) and why. A call that the
// state of what it would change refuses succeeds with its "nothing" value (false, nullopt) and
// says why in Refusal(), so that callers that only ask Ok() and Value() read it as before.
struct Done {};

template <typename T> class Result {
public:
    static Result Success(T value) {
        Result result;
        result.value = std::move(value);
        result.ok = true;
        return result;
    }
    static Result Refused(T value, std::string why) {
        Result result = Success(std::move(value));
        result.refusal = std::move(why);
        return result;
    }
    static Result Failure(std::string message) {
        Result result;
        result.message = std::move(message);
        return result;
    }

    bool Ok() const { return ok; }
    const T& Value() const { return value; }
    T& Value() { return value; }
    const std::string& Message() const { return message; }
    // Why nothing was changed; empty for a plain success and for a failure.
    const std::string& Refusal() const { return refusal; }

private:
    Result() = default;

    T value{};
    std::string message;
    std::string refusal;
    bool ok = false;
};
