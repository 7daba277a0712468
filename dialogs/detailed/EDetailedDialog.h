// The detailed exception dialog (template EL_DIALOG): the exception's
// message with the send, screenshot and copy boxes, the support link and the
// OK, terminate (or restart), custom and details buttons; expanded, a
// resizable window whose six pages show the report's general, assembler and
// CPU sections, the call stack, the modules and the processes.
//
// The dispatcher of dialogs/ runs it through IDetailedDialog on the thread
// that handles the exception; the handling flow hands in what it shows. It
// writes the user's send and screenshot choices back into the options'
// DialogFlags, and its place and column widths into "ZuderaDod.ini". Not for
// exception-time contexts that forbid the heap.
#pragma once

#include "dialogs/EDialogs.h"
#include "dialogs/detailed/EDetailedPages.h"

// Runs the dialog with no owner until it closes. The choices: send (when it
// was offered), screenshot and copy as their boxes were left, all of them no
// after a cancel (Escape or a close request, Cancelled set); `terminate` when
// the terminate (or restart) button closed it; `shown` whether it ever
// appeared.
void ShowDetailedDialog(const TDetailedContent& content, const TDialogException& exception,
                        IDialogEvents& events, TDialogChoices& choices, const TDialogRect& workArea,
                        bool reopened, bool& shown, bool& terminate);

// The detailed dialog as the dispatcher sees it, with its content.
class TDetailedDialog final : public IDetailedDialog {
 public:
  explicit TDetailedDialog(TDetailedContent content) : content_(std::move(content)) {}
  void Run(const TDialogException& exception, IDialogEvents& events, TDialogChoices& choices,
           const TDialogRect& workArea, bool reopened, bool& shown, bool& terminate) override {
    ShowDetailedDialog(content_, exception, events, choices, workArea, reopened, shown, terminate);
  }
  const TDetailedContent& Content() const { return content_; }

 private:
  TDetailedContent content_;
};
