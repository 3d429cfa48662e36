// The table of character widths (platform/widths.cpp, made by tools/make-widths.py from the
// C library's description of UTF-8): runs of scalar values of one width, in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Each entry: the first scalar value of a run, shifted left by two, with the run's width in
// the low two bits (0 no cell, 1 or 2 cells, 3 not drawable).
extern const uint32_t width_runs[];
extern const size_t width_run_count;
// The Unicode version the table follows.
extern const char* const width_table_unicode;

}  // namespace platform
