// The runtime's own blocks that live to the module's end on purpose, which
// LeakHideKnown leaves out of the report. Table: one row per class.
#pragma once

#include <span>
#include <string_view>

struct TKnownLeak {
  std::string_view ClassName;  // as the analysis names it
  bool FirstOnly;              // only the first live block of the class
};

std::span<const TKnownLeak> KnownRuntimeLeaks();
