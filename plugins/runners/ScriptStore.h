#pragma once
// The stored form of a script handed out without its text in the open: one
// byte for the period p (2 .. 15), then every text byte passed through a fixed
// substitution table and bit-inverted at the positions that are multiples of
// p.  A scrambling that keeps casual readers out, not an encryption.
#include <optional>
#include <string>
#include <string_view>

namespace runners {

// The stored form of the text with the period p.
std::string scrambleScript(std::string_view text, int period);
// The text of a stored form; nullopt when its first byte names no period.
std::optional<std::string> unscrambleScript(std::string_view stored);
// A period drawn from the run-time generator seeded with the current time.
int randomPeriod();

}  // namespace runners
