#pragma once
// Internal invariants. A failed one shows what failed and where, then ends the program.

[[noreturn]] void AssertionFailed(const char* expression, const char* unit, int line);

#define UNIT_ASSERT(expr, unit, line)                                                                                  \
    do {                                                                                                               \
        if (!(expr))                                                                                                   \
            AssertionFailed(#expr, unit, line);                                                                        \
    } while (0)
