// Saves a picture of each page of the Windows wizard for review: the frame opened on the
// simulated box behind a virtual line, brought to each page as a user would, and each page's
// frame copied from the screen into a bitmap file; then the production window with its tiles in
// the states of a busy bench. scripts/windows-screens runs it under Wine on
// a virtual display and turns the bitmaps into PNG files.
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/virtual_line.h"
#include "resources/resource_ids.h"
#include "sim/bootloader.h"
#include "sim/image_builder.h"
#include "ui_win32/wizard_frame.h"
#include "window_driver.h"

namespace {

using win32_test::Click;
using win32_test::RunningFrame;
using win32_test::RunningProduction;
using win32_test::ScriptedDialogs;
using win32_test::TypeInto;
using win32_test::Visible;
using win32_test::WaitUntil;

// Lets the windows finish painting before they are copied.
constexpr std::chrono::milliseconds kPaintPause{500};

// The window as the screen shows it, as a 24-bit bitmap file.
bool SaveWindow(HWND window, const std::filesystem::path& file) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::this_thread::sleep_for(kPaintPause);
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const HDC screen = GetDC(nullptr);
  const HDC copy = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  const auto rowBytes = static_cast<DWORD>(((width * 3) + 3) & ~3);
  const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
  constexpr auto kHeaders = static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
  constexpr WORD kBitmapMark = 0x4D42;  // "BM"
  const BITMAPFILEHEADER header{kBitmapMark, kHeaders + imageBytes, 0, 0, kHeaders};
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&header), sizeof header);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), imageBytes);
  SelectObject(copy, previous);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  return out.good();
}

struct Session {
  explicit Session(std::filesystem::path into) : folder(std::move(into)) {
    std::ofstream(folder / "setting.txt")
        << "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:\n";
    line.SetTarget(&target);
    frame = std::make_unique<RunningFrame>(
        WizardFrame::Create(dialogs, link, {(folder / "setting.txt").string()}));
  }
  HWND Page(int32_t id) const { return frame->Page(id); }
  // The frame as the user sees it with the page shown.
  bool Save(int32_t page, const char* name) const {
    return Visible(Page(page)) && SaveWindow(frame->Frame(), folder / (std::string(name) + ".bmp"));
  }

  std::filesystem::path folder;
  sim::Bootloader box{sim::BuildImage(sim::DemoLayout()), sim::Config{}};
  sim::VirtualTarget target{box};
  platform::VirtualLine line;
  std::shared_ptr<Link> link = std::make_shared<Link>(line, line);
  ScriptedDialogs dialogs;
  std::unique_ptr<RunningFrame> frame;
};

// The About box, opened from the frame's system menu and closed again.
bool SaveAboutBox(const Session& session) {
  PostMessageW(session.frame->Frame(), WM_SYSCOMMAND, 16, 0);
  HWND about = nullptr;
  const bool shown = WaitUntil([&about] {
    about = FindWindowW(L"#32770", L"About stbflash");
    return IsWindowVisible(about) != FALSE;
  });
  const bool saved = shown && SaveWindow(about, session.folder / "about-box.bmp");
  PostMessageW(about, WM_COMMAND, IDOK, 0);
  return saved;
}

// A bench of eight ports in the middle of a day: a tile in each state a box goes through.
bool SaveProductionWindow(const std::filesystem::path& folder) {
  ScriptedDialogs dialogs;
  std::vector<ProductionPort> ports;
  for (int32_t number = 3; number <= 10; ++number) {
    ports.push_back({"COM" + std::to_string(number), "COM" + std::to_string(number), "FTDI FT232R",
                     "A10K3X" + std::to_string(number), true});
  }
  RunningProduction window(dialogs, ports);
  TypeInto(window.Control(kProductionImageField), "C:\\bench\\upgrade-2026-12.abs");
  TypeInto(window.Control(kProductionBackupField), "C:\\bench\\backups");
  TypeInto(window.Control(kProductionReportField), "C:\\bench\\december.csv");
  Click(window.Control(kProductionVerifyBox));
  const std::vector<Tile> tiles = {
      {TileState::Waiting, TileText(TileState::Waiting, 0), "", 12, 0},
      {TileState::Connecting, TileText(TileState::Connecting, 0), "box 14", 13, 0},
      {TileState::BackingUp, TileText(TileState::BackingUp, 37), "", 11, 1},
      {TileState::Writing, TileText(TileState::Writing, 64), "", 12, 0},
      {TileState::Burning, TileText(TileState::Burning, 20), "", 12, 0},
      {TileState::Verifying, TileText(TileState::Verifying, 88), "", 13, 0},
      {TileState::Done, TileText(TileState::Done, 0), "", 14, 0},
      {TileState::Failed, TileText(TileState::Failed, 0),
       "The box did not answer.\nhint: check the cable", 10, 2},
  };
  ProductionWindow& view = window.View();
  window.OnWindowThread([&view, &tiles] {
    for (size_t port = 0; port < tiles.size(); ++port) {
      view.ShowTile(port, tiles[port]);
    }
  });
  return SaveWindow(window.Dialog(), folder / "production-window.bmp");
}

bool SaveEveryPage(Session& session) {
  const HWND frame = session.frame->Frame();
  bool saved = session.Save(kPortPageId, "port-page");
  session.dialogs.AnswerSave((session.folder / "dump.abs").string());
  Click(session.frame->Control(kPortPageId, kDumpButton));
  const HWND finish = session.frame->Control(kUploadPanelId, kFinishButton);
  saved = session.frame->WaitFor([finish] { return Visible(finish); }) &&
          session.Save(kUploadPanelId, "upload-panel") && saved;
  Click(finish);
  Click(GetDlgItem(frame, kNextButton));
  saved = session.frame->WaitFor([&session] { return Visible(session.Page(kChunkPageId)); }) &&
          session.Save(kChunkPageId, "chunk-page") && saved;
  std::filesystem::copy_file(session.folder / "dump.abs", session.folder / "new.abs",
                             std::filesystem::copy_options::overwrite_existing);
  session.dialogs.AnswerOpen((session.folder / "new.abs").string());
  Click(session.frame->Control(kChunkPageId, kBrowseButton));
  Click(GetDlgItem(frame, kNextButton));
  saved = session.frame->WaitFor(
              [frame] { return IsWindowEnabled(GetDlgItem(frame, kBackButton)) != FALSE; }) &&
          session.Save(kProgressPageId, "progress-page") && saved;
  return SaveAboutBox(session) && saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_win32_screens FOLDER\n");
    return 2;
  }
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  bool saved = false;
  {
    Session session(argv[1]);
    saved = SaveEveryPage(session);
  }
  return SaveProductionWindow(argv[1]) && saved ? 0 : 1;
}
