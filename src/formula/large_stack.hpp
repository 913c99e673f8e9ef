#pragma once
// Runs work on a thread of its own with a large native stack, waiting for
// it: for formula work that legitimately recurses very deep (the deepest
// recursion benchmarks, the release of long chains of list slices) where the
// stack of the calling thread could run out.
//
// The work runs while the caller waits, so the formula language still runs
// on one thread at a time. A failure inside it is rethrown in the caller;
// when the caller has an assert_recover_scope open, the work runs inside one
// too, so assertion failures come back as exceptions instead of aborting.

#include <cstddef>
#include <functional>

namespace game_logic
{
constexpr size_t LARGE_STACK_SIZE = size_t(512) << 20;

void run_with_large_stack(const std::function<void()> &work, size_t stack_size = LARGE_STACK_SIZE);
} // namespace game_logic
