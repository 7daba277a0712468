// SendWeb: the web step of a delivery: the HTTP or HTTPS upload, the FTP
// upload, or a bug tracker, repeated while an error subscriber asks for a
// retry. A connection that cannot be opened, or anything else that escapes
// a sender, is the tracker's (or the upload's) warning, not an exception out
// of the delivery.
#include <exception>

#include "delivery/run/EDeliveryRun.h"
#include "delivery/run/EDeliveryWarnings.h"
#include "delivery/web/EWebTools.h"
#include "delivery/trackers/EWebToolsTrackers.h"
#include "delivery/common/EWebToolsUrl.h"
#include "core/ECoreOptionsEx.h"
#include "core/ECoreSystemServices.h"

namespace {

enum TWebMode { kHttp = 1, kHttps = 2, kFtp = 3, kBugzilla = 4, kFogBugz = 5, kMantis = 6 };

TUploadTarget UploadTarget(const TDeliveryRun& run, bool https) {
  const TDovaroModuleOptions& o = run.Options;
  const TUploadAddress address =
      UploadAddressOf(o.WebAddress(), o.WebLogin(), o.WebAuthPassword(), o.WebServerPort());
  TUploadTarget target;
  target.Host = address.Host;
  target.Path = address.Path;
  target.User = address.User;
  target.Password = address.Password;
  target.Port = address.Port;
  target.Https = https;
  target.ProxyServer = o.ProxyServer();
  target.ProxyPort = o.ProxyServerPort();
  target.ProxyUser = o.ProxyLogin();
  target.ProxyPassword = o.ProxyAuthPassword();
  return target;
}

TUploadProgress UploadProgress(TDeliveryRun& run) {
  return [&run](TUploadStep step, std::uint64_t total, std::uint64_t done) {
    if (step == usConnecting) run.Progress.ShowText(TTextId::Connecting);
    if (step == usConnected) run.Progress.ShowText(TTextId::SendingMessage);
    if (step == usWritten && total > 0) run.Progress.SetBar(static_cast<int>(done * 100 / total));
  };
}

// The HTTP, HTTPS and FTP uploads of the delivery list.
bool Upload(TDeliveryRun& run, int mode) {
  const char* road = mode == kHttp ? "HTTP" : mode == kHttps ? "HTTPS" : "FTP";
  const TZuderaDodErrorCode code = mode == kHttp    ? eeWebHTTPError
                                   : mode == kHttps ? eeWebHTTPSError
                                                    : eeWebFTPError;
  if (run.DeliveryList.empty()) {
    // Nothing to upload is no delivery.
    run.Progress.Close();
    run.Warn(code, std::string(road) + " error code: 0 (no file to send)");
    return false;
  }
  TUploadResult result;
  try {
    const TUploadTarget target = UploadTarget(run, mode == kHttps);
    if (mode == kFtp) {
      result = UploadFilesFtp(target, run.DeliveryList, UploadProgress(run));
    } else {
      run.WebFieldList.clear();
      run.FireList(TListEvent::kCustomWebFields, run.WebFieldList);
      result = UploadFilesHttp(target, run.DeliveryList, run.WebFieldList, UploadProgress(run));
    }
  } catch (const std::exception& failure) {
    result = {-2, failure.what()};
  } catch (...) {
    result = {-2, "General internal error."};
  }
  run.Progress.Close();
  if (result.Code == 0) return true;
  run.Warn(code, UploadErrorText(road, result.Code, result.ErrorText));
  return false;
}

// The tracker of the mode; its result 1 (the bug is closed) shows BugClosed.
bool SendToTracker(TDeliveryRun& run, int mode) {
  const TDovaroModuleOptions& o = run.Options;
  // The report's own values: the rebuilt message, and every value also when
  // the options hide its item in the report's text.
  TTrackerReport tracker;
  tracker.Version = run.Job.Version;
  tracker.ClassName = run.Job.ClassName;
  tracker.Message = run.Job.Message;
  tracker.BugId = run.Job.BugId;
  tracker.BaseAddress =
      BuildUrl(o.WebAddress(), o.WebLogin(), o.WebAuthPassword(), o.WebServerPort());
  if (!o.ProxyServer().empty()) {
    tracker.ProxyAddress =
        BuildUrl(o.ProxyServer(), o.ProxyLogin(), o.ProxyAuthPassword(), o.ProxyServerPort());
  }
  tracker.User = o.TrackerLogin();
  tracker.Password = o.TrackerAuthPassword();
  tracker.Project = ExpandVariables(o.TrackerProjectName());
  tracker.Category = ExpandVariables(o.TrackerCategoryName());
  tracker.Assignee = ExpandVariables(o.TrackerAssignee());
  if (!run.DeliveryList.empty()) tracker.AttachedFile = run.DeliveryList.front().Path;
  run.WebFieldList.clear();
  run.FireList(TListEvent::kCustomWebFields, run.WebFieldList);
  tracker.CustomFields = TrackerCustomFields(run.WebFieldList, o.TrackerTrialAccount(),
                                             run.Job.OsType, run.Job.OsBuild, o.ReproduceNote);
  ISendProgress* progress = &run.Progress;
  THTTPResponse response;
  int result = trUnknownError;
  try {
    auto sender =
        MakeTrackerSender(mode, [progress](const std::string& base, const std::string& proxy) {
          // Opened as it is made: an address without a host raises
          // EHTTPConnectionError here, caught below.
          return std::unique_ptr<THTTPConnectionBase>(
              OpenHttpConnection<THTTPConnection>(base, proxy, progress));
        });
    if (!sender) throw std::runtime_error("No tracker of kind " + std::to_string(mode) + ".");
    result = sender->SendReport(tracker, response);
  } catch (const std::exception& failure) {
    response.ErrorText = failure.what();
  } catch (...) {
    response.ErrorText = "General internal error.";
  }
  const bool windowWasOpen = run.Progress.WasShown();
  run.Progress.Close();
  if (result == trBugClosed && windowWasOpen) {
    ShowOutcomeBox(o, TTextId::BugClosed, false);
    run.OutcomeShown = true;
  }
  if (result < trUnknownError) return true;
  run.Warn(eeWebTrakerError, TrackerErrorText(o.Text(*TrackerResultTextId(result)),
                                              response.ErrorCode, response.ErrorText));
  return false;
}

}  // namespace

TDeliveryOutcome SendWeb(TDeliveryRun& run) {
  run.Continue = true;
  run.FireAction(ActBeforeWeb, run.Continue);
  if (!run.Continue) return TDeliveryOutcome::Failed;
  for (bool retry = true; retry;) {
    retry = false;
    run.Continue = false;
    run.ShowProgress();
    const int mode = run.Options.WebDelivery();
    if (mode >= kHttp && mode <= kFtp) {
      run.Continue = Upload(run, mode);
    } else if (mode >= kBugzilla && mode <= kMantis) {
      run.Continue = SendToTracker(run, mode);
    } else {
      run.Progress.Close();
    }
    if (!run.Continue) retry = run.FireErrorRetry(ActAfterWeb);
  }
  const TDeliveryOutcome outcome = run.Continue ? TDeliveryOutcome::Sent : TDeliveryOutcome::Failed;
  bool after = run.Continue;
  run.FireAction(ActAfterWeb, after);
  return outcome;
}
