/*
 * Runs the send progress dialog either on the delivering thread itself or on its own
 * TSendDialogThread; TState holds everything the dialog procedure and the owner share. Show
 * creates the state, opens the window one of the two ways, then polls until the window has the
 * focus or has ended. The procedure fills the window in through Opened at WM_INITDIALOG, and at
 * WM_DESTROY it clears Window and sets Ended. The text and bar calls touch the controls only while
 * Window is set, then pump messages when the window lives on the calling thread. Close sends or
 * posts the private close message, stops the thread and drops the state.
 */
#include "delivery/run/EDeliveryProgress.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "delivery/run/EDeliveryResources.h"
#include "delivery/run/EDeliveryWarnings.h"
#include "dialogs/EDialogFrame.h"
#include "options/ECoreOptions.h"
#include "exceptionlog/DeliveryHost.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "platform/runtime/Thread.h"

namespace {

// A private message that the procedure handles like WM_CLOSE.
constexpr UINT kCloseMessage = 2258;
constexpr DWORD kFocusPollMs = 50;
constexpr DWORD kFocusWaitMs = 5000;
constexpr DWORD kThreadEndWaitMs = 5000;
constexpr int kPictureLeft = 8;

}  // namespace

// Window, Focused and Ended are atomic because the dialog thread writes them while the delivering
// thread reads them.
struct TSendProgressWindow::TState {
  TState(const TDovaroModuleOptions& options, const TProgressRequest& request)
      : Options(options), Request(request), Frame(options, Shown) {}
  const TDovaroModuleOptions& Options;
  TProgressRequest Request;
  // Declared before Frame, so it is initialised before Frame is constructed with it.
  bool Shown = false;  // activated or painted (the frame's mark)
  TDialogFrame Frame;
  std::unique_ptr<TDialogFonts> Fonts;
  HBITMAP Picture = nullptr;
  std::atomic<HWND> Window{nullptr};
  std::atomic<bool> Focused{false};
  std::atomic<bool> Ended{false};  // the window is gone, or could not be made

  ~TState() {
    if (Picture) DeleteObject(Picture);
  }

  void Opened(HWND window);
  void Paint(HWND window);
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
};

// The window's modal loop, on a thread of its own.
class TSendDialogThread final : public TThread {
 public:
  TSendDialogThread(TSendProgressWindow::TState& state, IDeliveryHost& host)
      : state_(state), host_(host) {}

 protected:
  void Execute() override {
    // While the window runs, this thread is marked as an engine thread and excluded through the
    // host. The exclusion is lifted again before the thread ends.
    if (TThreadBlock* block = CurrentThreadBlock()) block->EngineThread = true;
    host_.ExcludeThread(GetCurrentThreadId(), true);
    RunWindow();
    host_.ExcludeThread(GetCurrentThreadId(), false);
  }

 private:
  void RunWindow() {
    HWND window = CreateDialogParamA(DialogResourceModule(), EL_SERVER_NAME, nullptr,
                                     &TSendProgressWindow::TState::Procedure,
                                     reinterpret_cast<LPARAM>(&state_));
    if (!window) {
      // Setting Ended lets Show's focus wait stop at once.
      state_.Ended = true;
      return;
    }
    MSG message;
    // Ended is tested before each wait. Close sets it and posts WM_NULL to wake GetMessageA, and a
    // WM_QUIT (0) or an error (-1) also ends the loop.
    while (!state_.Ended.load() && GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (!IsDialogMessageA(window, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    // The close message may already have destroyed the window.
    if (IsWindow(window)) DestroyWindow(window);
  }

  TSendProgressWindow::TState& state_;
  IDeliveryHost& host_;
};

void TSendProgressWindow::TState::Opened(HWND window) {
  Window = window;
  Frame.Prepare(window, !Request.Modal, false);
  Fonts = std::make_unique<TDialogFonts>();
  SendDlgItemMessageA(window, IDC_SEND_STATUS, WM_SETFONT, reinterpret_cast<WPARAM>(Fonts->Message),
                      TRUE);
  // The bar takes positions from 0 to 100.
  SendDlgItemMessageA(window, IDC_SEND_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  SendDlgItemMessageA(window, IDC_SEND_PROGRESS, PBM_SETPOS, 0, 0);
  SetWindowTextA(window, Options.Text(TTextId::SendCaption).c_str());
  SetDlgItemTextA(window, IDC_SEND_STATUS, "");
  Picture = static_cast<HBITMAP>(
      LoadImageA(DialogResourceModule(), EL_SEND_NAME, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  RECT r{};
  GetWindowRect(window, &r);
  const TDialogRect area{Request.Place.Left, Request.Place.Top, Request.Place.Right,
                         Request.Place.Bottom};
  // Modal: the window is centred in the work area and kept in front. Otherwise it sits at the
  // bottom-right corner; e.g. area right 1920, bottom 1040 and a 300x120 window give a position of
  // (1620, 920).
  if (Request.Modal) {
    CenterWindowInRect(window, area);
    Frame.StartKeepInFront();
  } else {
    SetWindowPos(window, nullptr, area.Right - (r.right - r.left), area.Bottom - (r.bottom - r.top),
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
}

void TSendProgressWindow::TState::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (Picture) {
    BITMAP facts{};
    GetObjectA(Picture, sizeof facts, &facts);
    RECT client{};
    GetClientRect(window, &client);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, Picture);
    // The picture is drawn kPictureLeft pixels in and centred vertically: a client height of 120
    // and a picture height of 48 give y = 36.
    BitBlt(dc, kPictureLeft, (client.bottom - facts.bmHeight) / 2, facts.bmWidth, facts.bmHeight,
           source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
  }
  EndPaint(window, &paint);
}

INT_PTR CALLBACK TSendProgressWindow::TState::Procedure(HWND window, UINT message, WPARAM w,
                                                        LPARAM l) {
  // The state pointer arrives only with WM_INITDIALOG. Messages before it, and after WM_DESTROY
  // clears it, find no state and return FALSE.
  if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, l);
  auto* state = reinterpret_cast<TState*>(GetWindowLongPtrA(window, DWLP_USER));
  if (!state) return FALSE;
  // The frame handles a message first; only what it leaves reaches the switch.
  if (INT_PTR result = FALSE; state->Frame.Handle(message, w, l, result)) return result;
  switch (message) {
    case WM_INITDIALOG:
      state->Opened(window);
      return FALSE;  // the focus stays where Opened put it
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) state->Focused = true;
      return FALSE;
    case WM_SETFOCUS:
      state->Focused = true;
      return FALSE;
    case WM_PAINT:
      state->Paint(window);
      return TRUE;
    case WM_CLOSE:
    case kCloseMessage:
      state->Frame.StopKeepInFront();
      DestroyWindow(window);
      return TRUE;
    case WM_DESTROY:
      state->Window = nullptr;
      state->Ended = true;
      // Cleared so no message after destruction reaches a state that Close may free.
      SetWindowLongPtrA(window, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

TSendProgressWindow::TSendProgressWindow(const TDovaroModuleOptions& options, IDeliveryHost& host)
    : options_(options), host_(host) {}

TSendProgressWindow::~TSendProgressWindow() {
  Close();
}

void TSendProgressWindow::Show(const TProgressRequest& request) {
  Close();
  number_ = count_ = bar_ = 0;
  shown_ = false;
  if (!request.Wanted) return;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  state_ = std::make_unique<TState>(options_, request);
  // On the raising thread the dialog is created here, and its messages are pumped only by Pump
  // during the later calls.
  if (request.OnRaisingThread) {
    if (!CreateDialogParamA(DialogResourceModule(), EL_SERVER_NAME, nullptr, &TState::Procedure,
                            reinterpret_cast<LPARAM>(state_.get()))) {
      state_.reset();
      return;
    }
  } else {
    thread_ = std::make_unique<TSendDialogThread>(*state_, host_);
    thread_->Priority = THREAD_PRIORITY_HIGHEST;
    if (!thread_->Start()) {
      thread_.reset();
      state_.reset();
      return;
    }
  }
  // The window may never get the focus (a desktop that shows nothing): the
  // wait has a bound.
  for (DWORD waited = 0; waited < kFocusWaitMs && !state_->Focused.load() && !state_->Ended.load();
       waited += kFocusPollMs) {
    // Pump drives the window when it lives on this thread; with a dialog thread it returns at once
    // and the loop only sleeps. The wait is at most 5000 / 50 = 100 polls.
    Pump();
    Sleep(kFocusPollMs);
  }
  // `shown_` is true only when the window still exists after the wait.
  shown_ = IsOpen();
  if (shown_) NoteProgressWindowOpened();
}

bool TSendProgressWindow::IsOpen() const {
  return state_ && state_->Window.load() != nullptr;
}

void TSendProgressWindow::Pump() {
  if (!state_ || !state_->Request.OnRaisingThread) return;
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A WM_QUIT is posted again and the pumping stops, so the program's own message loop still
    // receives it.
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    HWND window = state_->Window.load();
    if (!window || !IsDialogMessageA(window, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

void TSendProgressWindow::SetText(const std::string& text) {
  if (HWND window = IsOpen() ? state_->Window.load() : nullptr) {
    SetDlgItemTextA(window, IDC_SEND_STATUS, text.c_str());
  }
  Pump();
}

void TSendProgressWindow::SetTextCounted(const std::string& text) {
  char prefix[160];
  std::snprintf(prefix, sizeof prefix,
                "%s %d/%d: ", options_.Text(TTextId::SendMessagePrefix).c_str(), number_, count_);
  SetText(prefix + text);
}

void TSendProgressWindow::ShowText(TTextId id) {
  const std::string text = options_.Text(id);
  if (count_ > 0) {
    SetTextCounted(text);
  } else {
    SetText(text);
  }
}

void TSendProgressWindow::SetCounter(int number, int count) {
  number_ = number;
  count_ = count;
}

void TSendProgressWindow::ResetBar() {
  bar_ = 0;
  if (HWND window = IsOpen() ? state_->Window.load() : nullptr) {
    SendDlgItemMessageA(window, IDC_SEND_PROGRESS, PBM_SETPOS, 0, 0);
  }
  Pump();
}

void TSendProgressWindow::SetBar(int position) {
  // The bar never moves back; a lower position is ignored until ResetBar sets it to 0.
  if (position < bar_) return;
  bar_ = position;
  if (HWND window = IsOpen() ? state_->Window.load() : nullptr) {
    SendDlgItemMessageA(window, IDC_SEND_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
  Pump();
}

void TSendProgressWindow::Close() {
  if (!state_) return;
  if (HWND window = state_->Window.load()) {
    if (thread_) {
      // The close is posted so the dialog thread destroys its own window, since a window can only
      // be destroyed by the thread that made it.
      PostMessageA(window, kCloseMessage, 0, 0);
    } else {
      // Sent on this thread so the window is gone before the state is freed.
      SendMessageA(window, kCloseMessage, 0, 0);
    }
  }
  if (thread_) {
    // The thread's loop ends once the window is gone (a posted message wakes it).
    state_->Ended = true;
    PostThreadMessageA(thread_->ThreadId(), WM_NULL, 0, 0);
    // If the thread has not ended after kThreadEndWaitMs, it is terminated so that its state can
    // be freed.
    if (!thread_->WaitFor(kThreadEndWaitMs)) {
      TerminateThread(static_cast<HANDLE>(thread_->Handle()), 1);
    }
    thread_.reset();
  }
  // Drains the messages still queued for a raising-thread window before the state they point to is
  // freed.
  Pump();
  state_.reset();
}
