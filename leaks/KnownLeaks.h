// The runtime's own blocks that live to the module's end on purpose, which
// LeakHideKnown leaves out of the report: the facets of a locale made the
// program's global one (std::locale::global), which the C++ runtime keeps to
// the process end and never destroys. Table: class name prefixes.
#pragma once

#include <span>
#include <string_view>

// Whether an object block of class `className` is one of the runtime's
// known leaks.
bool IsKnownRuntimeLeak(std::string_view className);

// The table itself, for tests.
std::span<const std::string_view> KnownRuntimeLeakPrefixes();
