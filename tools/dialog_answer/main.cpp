// Answers the engine's dialog as a person would, for the demo:
//   dialog_answer.exe <picture.png> [--note TEXT] [--email ADDRESS]
//   dialog_answer.exe --detailed <folder>
// Waits (up to two minutes) for a dialog captioned "Error occurred" of any
// process and prints what it shows. The classic dialog: saves its picture,
// types the note and the address where the dialog has their boxes and
// presses "Don't Send". The detailed dialog: saves its picture collapsed
// (detailed-collapsed.png in the folder), expands it, selects its pages one
// by one and saves each (detailed-<page>.png), prints the call stack page's
// rows as a screen reader reads them, leaves the send box unchecked and
// presses OK. Exit status: 0 answered, 1 no dialog (or no picture).
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "dialogs/detailed/EDetailedResources.h"
#include "tools/window_capture/DialogWindows.h"
#include "tools/window_capture/WindowCapture.h"

namespace {
constexpr int kReproduceBox = 109;
constexpr int kEmailBox = 111;
constexpr int kDontSendButton = 1001;
constexpr DWORD kPageWaitMs = 30000;

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

void PrintDialog(const SeenDialog& seen) {
  std::printf("dialog \"%s\", %ld x %ld at (%ld, %ld):\n", seen.caption.c_str(),
              seen.windowRect.right - seen.windowRect.left,
              seen.windowRect.bottom - seen.windowRect.top, seen.windowRect.left,
              seen.windowRect.top);
  for (const SeenControl& control : seen.controls) {
    if (!control.visible || control.text.empty()) continue;
    std::printf("  [%4d] %-8s %s\n", control.id, control.className.c_str(),
                OneLine(control.text).c_str());
  }
}

bool SavePicture(HWND window, const std::string& path) {
  PaintNow(window);
  const bool saved = SaveWindowPng(window, path);
  std::printf(saved ? "picture saved: %s\n" : "no picture: %s\n", path.c_str());
  return saved;
}

int AnswerClassic(HWND window, const std::string& picture, const std::string& note,
                  const std::string& email) {
  PaintNow(window);
  PrintDialog(ReadDialog(window));
  SavePicture(window, picture);
  if (!note.empty() && IsWindowVisible(GetDlgItem(window, kReproduceBox))) {
    TypeInto(GetDlgItem(window, kReproduceBox), note);
    std::printf("typed into the question's box: %s\n", note.c_str());
  }
  if (!email.empty() && IsWindowVisible(GetDlgItem(window, kEmailBox))) {
    HWND box = GetDlgItem(window, kEmailBox);
    PostMessageA(box, EM_SETSEL, 0, -1);
    TypeInto(box, email);
    std::printf("typed the e-mail address: %s\n", email.c_str());
  }
  ClickButton(window, kDontSendButton);
  std::printf("pressed \"Don't Send\"\n");
  std::fflush(stdout);
  return WaitUntilGone(window) ? 0 : 1;
}

// The page the dialog shows now and its caption label's text.
HWND ShownPage(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (std::string(className) == "#32770" && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

std::string PageLabel(HWND dialog) {
  HWND page = ShownPage(dialog);
  return page ? WindowText(GetDlgItem(page, IDC_PAGE_LABEL)) : std::string();
}

bool WaitForLabelChange(HWND dialog, const std::string& before) {
  const DWORD start = GetTickCount();
  while (PageLabel(dialog) == before || PageLabel(dialog).empty()) {
    if (GetTickCount() - start >= kPageWaitMs) return false;
    Sleep(20);
  }
  return true;
}

std::string PictureName(std::string label) {
  // "Call Stack Information" gives "call-stack".
  label = label.substr(0, label.rfind(" Information"));
  for (char& c : label)
    c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return label;
}

int AnswerDetailed(HWND window, const std::string& folder) {
  PaintNow(window);
  PrintDialog(ReadDialog(window));
  bool pictures = SavePicture(window, folder + "detailed-collapsed.png");
  HWND tabs = GetDlgItem(window, IDC_DETAILED_TABS);
  if (!IsWindowVisible(tabs)) {
    SendMessageA(GetDlgItem(window, IDC_DETAILED_DETAILS), BM_CLICK, 0, 0);  // done once it returns
    std::printf("pressed \"Details\"\n");
  }
  const int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int tab = 0; tab < count; ++tab) {
    const std::string before = PageLabel(window);
    if (tab > 0) {
      const RECT r = ControlItemRect(tabs, TCM_GETITEMRECT, tab);
      ClickAt(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      if (!WaitForLabelChange(window, before)) {
        std::printf("tab %d: no page came\n", tab);
        pictures = false;
        continue;
      }
    }
    const std::string label = PageLabel(window);
    std::printf("page \"%s\"\n", label.c_str());
    pictures = SavePicture(window, folder + "detailed-" + PictureName(label) + ".png") && pictures;
    if (tab == 1) {  // the call stack, read through the list's own messages
      HWND page = ShownPage(window);
      for (const auto& row : ListViewCells(GetDlgItem(page, IDC_PAGE_CONTENT))) {
        std::string line;
        for (const std::string& cell : row) line += (line.empty() ? "" : " | ") + cell;
        std::printf("    %s\n", line.c_str());
      }
    }
  }
  if (SendDlgItemMessageA(window, IDC_DETAILED_SEND, BM_GETCHECK, 0, 0) == BST_CHECKED) {
    SendMessageA(GetDlgItem(window, IDC_DETAILED_SEND), BM_CLICK, 0, 0);
    std::printf("unchecked \"Send this error via Internet\"\n");
  }
  ClickButton(window, IDC_DETAILED_OK);
  std::printf("pressed \"OK\"\n");
  std::fflush(stdout);
  return WaitUntilGone(window) && pictures ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: dialog_answer <picture.png> [--note TEXT] [--email ADDRESS]\n"
                 "       dialog_answer --detailed <folder>\n");
    return 2;
  }
  const bool detailed = std::string(argv[1]) == "--detailed";
  if (detailed && argc < 3) return 2;
  std::string note;
  std::string email;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--note") note = argv[i + 1];
    if (std::string(argv[i]) == "--email") email = argv[i + 1];
  }
  HWND window = WaitForDialog(0, "Error occurred", 120000);
  if (!window) {
    std::printf("no dialog appeared\n");
    return 1;
  }
  if (!WaitUntilDrawn(window)) {
    std::printf("the dialog does not answer\n");
    return 1;
  }
  if (detailed) {
    std::string folder = argv[2];
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return AnswerDetailed(window, folder);
  }
  return AnswerClassic(window, argv[1], note, email);
}
