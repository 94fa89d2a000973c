// Every dialog of the configuration window opened once, shown and painted, and left as a picture in
// e2e\run beside the test program, where the end-to-end tests leave theirs: the pictures are compared by eye
// (and pixel by pixel across a change of how windows are built), the test checks that each one was painted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/keyboard_layout.h"
#include "common/text_encoding.h"
#include "option/dialog_script_win.h"
#include "option/dialogs/button_dialogs_win.h"
#include "option/dialogs/dialogs_win.h"
#include "option/macro/macro_manager_win.h"

namespace sarn::win {
namespace {

HWND g_shown = nullptr;

BOOL CALLBACK FindShown(HWND hwnd, LPARAM) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (IsWindowVisible(hwnd) && (std::wstring(name) == L"SarnSkinDialog" || std::wstring(name) == L"SarnLanguageList")) {
    g_shown = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The window's pixels as the screen shows them (24-bit rows, bottom-up), saved as e2e\run\NAME.bmp; the
// number of distinct colours among them.
int SaveWindowPicture(HWND hwnd, const std::wstring& name) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
  std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
  GetDIBits(mem, bitmap, 0, static_cast<UINT>(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring dir(exe);
  dir.resize(dir.find_last_of(L'\\') + 1);
  CreateDirectoryW((dir + L"e2e").c_str(), nullptr);
  CreateDirectoryW((dir + L"e2e\\run").c_str(), nullptr);
  HANDLE file = CreateFileW((dir + L"e2e\\run\\" + name + L".bmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    BITMAPFILEHEADER head{};
    head.bfType = 0x4D42;
    head.bfOffBits = static_cast<DWORD>(sizeof head + sizeof info);
    head.bfSize = head.bfOffBits + static_cast<DWORD>(pixels.size());
    DWORD written = 0;
    WriteFile(file, &head, sizeof head, &written, nullptr);
    WriteFile(file, &info, sizeof info, &written, nullptr);
    WriteFile(file, pixels.data(), static_cast<DWORD>(pixels.size()), &written, nullptr);
    CloseHandle(file);
  }
  std::vector<std::uint32_t> colours;
  for (int y = 0; y < h && colours.size() < 8; ++y) {
    for (int x = 0; x < w; ++x) {
      const BYTE* p = pixels.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
      const std::uint32_t c = p[0] | (p[1] << 8) | (p[2] << 16);
      bool known = false;
      for (std::uint32_t k : colours) known = known || k == c;
      if (!known) colours.push_back(c);
    }
  }
  return static_cast<int>(colours.size());
}

// Waits for the dialog, lets it paint, takes its picture and closes it (Esc for the language list, which
// takes it in its own loop).
Script::Step Picture(const std::wstring& name, int& colours) {
  auto waited = std::make_shared<int>(0);
  return [=, &colours] {
    g_shown = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShown, 0);
    if (g_shown == nullptr || ++*waited < 6) return false;
    UpdateWindow(g_shown);
    colours = SaveWindowPicture(g_shown, name);
    wchar_t cls[32] = {};
    GetClassNameW(g_shown, cls, 32);
    if (std::wstring(cls) == L"SarnLanguageList") {
      PostMessageW(g_shown, WM_KEYDOWN, VK_ESCAPE, 1);
    } else {
      PostMessageW(g_shown, WM_CLOSE, 0, 0);
    }
    return true;
  };
}

using WindowPictures = DialogWindows;

TEST_F(WindowPictures, EveryDialogIsShownAndPainted) {
  struct Shot {
    const wchar_t* name;
    std::function<void()> open;
  };
  OptionShell::ProfileTexts texts{"Profile 1", "C:\\Games\\a.exe", "", ""};
  ShortcutChoice choice;
  choice.key = 4;
  choice.checks = {false, true, true, false, false};
  std::wstring path = L"C:\\Windows\\notepad.exe";
  int player = 1;
  TimerList timers;
  TimerRecord rec{};
  rec.value = 45;
  std::strcpy(rec.name, "Respawn");
  timers.timers.push_back(rec);
  std::string name;
  int value = 30;
  TimerListEditor editor(timers);
  MacroStore store;
  ASSERT_EQ(AddMacroSet(store, "Mine"), 0);
  auto m = NewMacroRecord("Reload");
  m->events[m->count++] = MacroEvent{21, 1, 50};
  m->events[m->count++] = MacroEvent{21, 2, 120};
  store.sets[0]->macros.push_back(std::move(m));
  ButtonSlot slot{};
  const std::vector<Shot> shots = {
      {L"dialog-profile-settings", [&] { (void)ProfileSettingsDialog(nullptr, 96, texts); }},
      {L"dialog-confirm-windows-profile", [&] { (void)ConfirmWindowsProfileDialog(nullptr, 96, 3); }},
      {L"dialog-confirm-reset", [&] { (void)ConfirmResetDialog(nullptr, 96); }},
      {L"dialog-language-list", [&] { (void)LanguageList(nullptr, RECT{200, 400, 260, 420}, 96); }},
      {L"dialog-shortcut", [&] { (void)ShortcutDialog(nullptr, 96, choice, SystemKeyboardLayout()); }},
      {L"dialog-program-path", [&] { (void)ProgramPathDialog(nullptr, 96, path); }},
      {L"dialog-media-player", [&] { (void)MediaPlayerDialog(nullptr, 96, player); }},
      {L"dialog-timer-create", [&] { (void)TimerCreateDialog(nullptr, 96, timers, name, value); }},
      {L"dialog-timer-list", [&] { (void)TimerListDialog(nullptr, 96, editor); }},
      {L"dialog-macro-manager", [&] { (void)MacroManagerDialog(nullptr, 96, store, 0, slot, SystemKeyboardLayout()); }},
  };
  for (const Shot& s : shots) {
    int colours = 0;
    Run({Picture(s.name, colours)}, [&] {
      s.open();
      return true;
    });
    // A painted skin has its background, frame, title and controls: far more than a blank or one-colour window.
    EXPECT_GE(colours, 8) << "not painted: " << WideToUtf8(s.name);
  }
}

}  // namespace
}  // namespace sarn::win
