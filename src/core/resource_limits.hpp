#pragma once
// Settings that bound what content and scripts may cost: the size of the
// values a formula builds, the time one evaluation may take and the size of
// a content file. They live here, below every layer that enforces them; the
// command line sets them at start-up ("--max-value-size=N",
// "--evaluation-time-limit=SECONDS", "--max-file-size=BYTES").
//
// Any thread may read them; reads are relaxed atomics, as cheap as a plain
// load.

#include <cstddef>
#include <cstdint>
#include <string>

namespace preferences
{
// The most elements of a list or map, or bytes of a string, that a formula
// operation (concatenation, repetition, merging) may produce: 2^24 by
// default. Past it the operation fails with a formula error.
size_t max_value_size();
void set_max_value_size(size_t value);

// How long one top-level formula evaluation may run, in milliseconds: 30 s
// by default; 0 means no limit.
int64_t evaluation_time_limit_ms();
void set_evaluation_time_limit_ms(int64_t value);

// The largest content file that is read (documents, includes, module
// files): 256 MiB by default.
uint64_t max_content_file_size();
void set_max_content_file_size(uint64_t value);

// Takes one of the switches above; false when the argument is none of them
// or its number is malformed.
bool parse_resource_limit_arg(const std::string &arg);
} // namespace preferences
