#include "exceptionlog/ExceptionLogInternalError.h"

#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/LastException.h"
#include "report/EInternalError.h"

void ReportInternalError(const TLastException& last, int section, const std::exception* failure,
                         const std::string& message) noexcept {
  try {
    TInternalFailure report;
    report.Section = std::to_string(section);
    // The failure's own raise is the last one the engine saw when it is the
    // object caught; otherwise the exception being handled is the place.
    if (failure && last.LastObject == failure) {
      report.Address = last.LastAddress;
      report.LanguageException = last.LastWasLanguageException;
    } else {
      report.Address = last.LastHandledAddress;
    }
    if (failure) {
      std::vector<std::string> ancestry = ClassAncestry(failure);
      if (!ancestry.empty()) {
        report.ClassName = ancestry.front();
        report.IsException = InheritsFromName(ancestry, "Exception");
        ancestry.erase(ancestry.begin());
        report.Ancestors = std::move(ancestry);
      }
    }
    report.Message = message;
    report.ProcessedClassName = ExceptionClassName(last.LastHandledObject);
    ReportInternalErrorHere(std::move(report));
  } catch (...) {
    // Nothing is left to tell.
  }
}
