/*
 * Scans the options' filters in order and gives the index of the first enabled one whose scope
 * admits the exception and whose class name is in its ancestry.
 */
#include "exceptionlog/ExceptionLogFilters.h"

#include "exceptionlog/ExceptionLogClasses.h"

std::optional<int> FindFilter(const TDovaroModuleOptions& options,
                              const std::vector<std::string>& ancestry, bool caughtByProgram) {
  const TDovaroExceptionsFilters& filters = options.Filters();
  for (int i = 0; i < filters.Count(); ++i) {
    const TDovaroExceptionFilter& filter = filters.Item(i);
    if (!filter.FilterEnabled) continue;
    // Any scope value other than 1 or 2 admits both caught and uncaught exceptions.
    if (filter.FilterScope == 1 && !caughtByProgram) continue;
    if (filter.FilterScope == 2 && caughtByProgram) continue;
    if (InheritsFromName(ancestry, filter.FilterClassName)) return i;
  }
  return std::nullopt;
}
