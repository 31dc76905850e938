/*
 * Runs the production bench as a modal dialog. On WM_INITDIALOG it builds the state font and one
 * brush per tile background, fills the rate and parity lists, and attaches the UI thread helper,
 * and only then creates the presenter, which drives the window through ShowPorts, ShowJob,
 * ShowTile, ShowRunning and ShowProblem. Each port gets a tile of four child windows with
 * consecutive ids, laid out in a four-column grid, with a scroll bar once there are more than two
 * rows. Each user edit of the job fields is read back as a whole ProductionJob and pushed to the
 * presenter, except while ShowJob itself writes the fields. The presenter is reset before the
 * dialog ends and before the window's GDI objects are deleted.
 */
#include "ui_win32/production_window.h"

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "cli/system/port_options.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui_win32/wide_text.h"
#include "wizard/wizard_pages.h"

namespace {

constexpr DWORD kWindowStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

// A tile's four windows take consecutive numbers from here, port after port.
constexpr int32_t kFirstTileId = 2000;
// Each tile takes four ids: check box at first, state at first+1, detail at first+2, counts at
// first+3. Port 2 takes 2008 to 2011.
constexpr int32_t kTileIds = 4;

// The tiles' grid: two rows of four ports in sight; more rows scroll, a row at a time, with a
// scroll bar beside them.
constexpr int32_t kTileColumns = 4;
constexpr int32_t kRowsInSight = 2;
// Just below the first tile id, so it stays outside the tile id range that OnCommand checks.
constexpr int32_t kRowBarId = 1999;
// In dialog units: the gap between tiles, the group box's caption, the check box's two lines
// (an adapter's name and serial number take the second), the state's two lines in the large
// font, the counts' line.
constexpr int32_t kTileGap = 4;
constexpr int32_t kAreaCaption = 10;
constexpr int32_t kCheckHeight = 18;
constexpr int32_t kStateHeight = 28;
constexpr int32_t kCountsHeight = 8;
// The state's font, against the dialog's.
constexpr LONG kStateFontScale = 7;
// The state font's height is 7/4 of the dialog font's. An lfHeight of -12 becomes -84/4 = -21.
constexpr LONG kStateFontDivisor = 4;

// The job's fields, off while a run goes.
constexpr std::array kJobFields = {
    kProductionSingleChunksBox, kProductionImageField,   kProductionImageBrowse,
    kProductionChangedOnlyBox,  kProductionChunksField,  kProductionVerifyBox,
    kProductionBackupField,     kProductionBackupBrowse, kProductionBaudList,
    kProductionParityList,      kProductionReportField,  kProductionReportBrowse,
    kProductionLoadJob,         kProductionSaveJob};

// Unpacks a 0xRRGGBB value into a COLORREF, which keeps red in its low byte; 0x336699 gives
// RGB(0x33, 0x66, 0x99).
COLORREF ColourOf(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values.
std::string Lowered(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Strips spaces only, not tabs. An empty or all-space text gives an empty string.
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The chunk field's "NAME_OR_ID=FILE" entries, separated by ';'.
std::vector<std::string> ChunkEntries(std::string_view field) {
  std::vector<std::string> entries;
  size_t start = 0;
  // Tracing "a=1; ;b=2": the loop yields "a=1", then a blank piece that is dropped, then "b=2"
  // taken up to the end. When the text ends in ';', the loop runs once more with start equal to
  // the size and takes the empty tail, which is also dropped.
  while (start <= field.size()) {
    const size_t end = std::min(field.find(';', start), field.size());
    if (std::string entry = Trimmed(field.substr(start, end - start)); !entry.empty()) {
      entries.push_back(std::move(entry));
    }
    start = end + 1;
  }
  return entries;
}

// Joins the entries with ';' and no spaces. This gives back the field ChunkEntries would split, as
// long as no entry holds ';' or has spaces at its edges.
std::string ChunkField(const std::vector<std::string>& entries) {
  std::string field;
  for (const std::string& entry : entries) {
    field += (field.empty() ? "" : ";") + entry;
  }
  return field;
}

// The backup field holds a folder; a job file's pattern of another form is shown as it is.
std::string BackupField(const std::string& pattern) {
  // The folder is shown only when the pattern is exactly what BackupPatternIn makes of that
  // folder, so that the pattern can be rebuilt from the field alone. Otherwise the pattern is
  // shown as it is.
  const std::string folder = std::filesystem::path(pattern).parent_path().string();
  return !pattern.empty() && BackupPatternIn(folder) == pattern ? folder : pattern;
}

std::string BackupPattern(const std::string& field) {
  // Text containing '{' is taken to be a pattern already and is left alone, and empty stays empty.
  // Any other text is a folder, and BackupPatternIn turns it into a pattern.
  if (field.empty() || field.find('{') != std::string::npos) {
    return field;
  }
  return BackupPatternIn(field);
}

// The port, what it opens (on Windows that is the port itself, named once), and the adapter.
std::string TilePortText(const ProductionPort& port) {
  std::string text = port.name;
  // Appends device, adapter and serial in that order, two spaces apart, skipping empty parts and
  // any part equal to the name. A name COM3 with device COM3 and adapter X gives "COM3  X".
  for (const std::string* part : {&port.device, &port.adapter, &port.serial}) {
    if (!part->empty() && *part != port.name) {
      text += "  " + *part;
    }
  }
  return text;
}

std::string CountsText(const Tile& tile) {
  return "done " + std::to_string(tile.done) + "  failed " + std::to_string(tile.failed);
}

// Returns nullopt when the user cancels or when the chosen item has no file-system path.
std::optional<std::string> AskFolder(HWND owner) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  const LPITEMIDLIST chosen = SHBrowseForFolderW(&info);
  if (chosen == nullptr) {
    return std::nullopt;
  }
  std::wstring path(MAX_PATH, L'\0');
  const bool named = SHGetPathFromIDListW(chosen, path.data()) != FALSE;
  // Freed before the result is checked, so the item list is released on both outcomes.
  CoTaskMemFree(chosen);
  if (!named) {
    return std::nullopt;
  }
  // Cut at the first null, because SHGetPathFromIDListW writes into the MAX_PATH buffer and leaves
  // the rest of it zeroed.
  path.resize(path.find(L'\0'));
  return Narrow(path);
}

}  // namespace

ProductionWindow::ProductionWindow(DialogService& dialogs, UpgradeSettingsRecord settings,
                                   std::vector<ProductionPort> ports)
    : DialogWindow(kProductionTemplate),
      dialogs_(dialogs),
      settings_(std::move(settings)),
      ports_(std::move(ports)) {}

ProductionWindow::~ProductionWindow() {
  // The destructor's body runs before any member is destroyed, so the presenter is reset while the
  // font and brushes still exist.
  presenter_.reset();
  if (stateFont_ != nullptr) {
    DeleteObject(stateFont_);
  }
  for (const auto& [colour, brush] : brushes_) {
    DeleteObject(brush);
  }
}

void ProductionWindow::Run(HWND owner) {
  RunModal(owner, kWindowStyle, 0);
}

HWND ProductionWindow::TileCheckBox(size_t port) const {
  // Checked against the tile count, so callers may ask about ports past the last one and get null.
  return port < tiles_.size() ? tiles_[port].check : nullptr;
}

HWND ProductionWindow::TileStateText(size_t port) const {
  return port < tiles_.size() ? tiles_[port].state : nullptr;
}

HWND ProductionWindow::TileDetail(size_t port) const {
  return port < tiles_.size() ? tiles_[port].detail : nullptr;
}

HWND ProductionWindow::TileCounts(size_t port) const {
  return port < tiles_.size() ? tiles_[port].counts : nullptr;
}

void ProductionWindow::OnInit() {
  MakeFontAndBrushes();
  FillLists();
  ui_.Attach(Window());
  // The presenter is made last, after the font, the brushes, the filled lists and the attached
  // helper that the view methods use.
  presenter_.emplace(*this, ui_, settings_, ports_);
}

void ProductionWindow::MakeFontAndBrushes() {
  LOGFONTW font{};
  // Copies the dialog's font description and changes only its height and weight, so the state text
  // keeps the same face.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window(), WM_GETFONT, 0, 0)), sizeof font, &font);
  font.lfHeight = font.lfHeight * kStateFontScale / kStateFontDivisor;
  font.lfWeight = FW_BOLD;
  stateFont_ = CreateFontIndirectW(&font);
  // Walks every state value from Waiting to Stopped and makes one brush per distinct background.
  // States that share a background share a brush.
  for (auto state = static_cast<int32_t>(TileState::Waiting);
       state <= static_cast<int32_t>(TileState::Stopped); ++state) {
    const uint32_t background = LookOf(static_cast<TileState>(state)).background;
    if (!brushes_.contains(background)) {
      brushes_[background] = CreateSolidBrush(ColourOf(background));
    }
  }
}

void ProductionWindow::FillLists() const {
  const HWND rates = Control(kProductionBaudList);
  for (const uint32_t rate : BaudRates) {
    SendMessageW(rates, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(rate).c_str()));
  }
  // The auto entry is added after every rate, so it is always the list's last item; ChooseListItem
  // relies on this.
  SendMessageW(rates, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(kAutoRateText).c_str()));
  const HWND parities = Control(kProductionParityList);
  for (const char* parity : ParityNames) {
    SendMessageW(parities, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(parity).c_str()));
  }
}

void ProductionWindow::ShowPorts(const std::vector<ProductionPort>& ports) {
  // Rebuilds every tile from scratch. The old windows go, new ones are made in list order, and
  // then the scroll bar and the layout follow the new row count.
  DestroyTiles();
  for (size_t port = 0; port < ports.size(); ++port) {
    MakeTile(port, ports[port]);
  }
  MakeRowBar();
  LayOutTiles();
  // Under the tiles, or its face would cover them.
  SetWindowPos(Control(kProductionTileArea), HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void ProductionWindow::DestroyTiles() {
  for (const TileWindows& tile : tiles_) {
    for (const HWND window : {tile.check, tile.state, tile.detail, tile.counts}) {
      DestroyWindow(window);
    }
  }
  tiles_.clear();
}

void ProductionWindow::MakeTile(size_t port, const ProductionPort& row) {
  const int32_t first = kFirstTileId + static_cast<int32_t>(port) * kTileIds;
  const HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(Window(), WM_GETFONT, 0, 0));
  // Each window starts at zero size and without WS_VISIBLE. LayOutTiles gives it its place and
  // shows it if its row is in sight.
  const auto make = [this](const wchar_t* kind, const std::string& text, DWORD style, int32_t id,
                           HFONT font) {
    const HWND window = CreateWindowExW(0, kind, Widen(text).c_str(), WS_CHILD | style, 0, 0, 0, 0,
                                        Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                        GetModuleHandleW(nullptr), nullptr);
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return window;
  };
  TileWindows tile;
  tile.check = make(L"BUTTON", TilePortText(row), BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP,
                    first, dialogFont);
  SendMessageW(tile.check, BM_SETCHECK, row.ticked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Only the state text uses the large bold font; the check box, detail and counts use the
  // dialog's font.
  tile.state = make(L"STATIC", "", SS_CENTER | SS_NOPREFIX, first + 1, stateFont_);
  tile.detail = make(L"STATIC", "", SS_LEFT | SS_NOPREFIX, first + 2, dialogFont);
  tile.counts = make(L"STATIC", "", SS_LEFT | SS_NOPREFIX, first + 3, dialogFont);
  tiles_.push_back(tile);
}

int32_t ProductionWindow::TileRows() const {
  // Rounds up: 9 ports give 3 rows, 8 give 2, and none give 0.
  return (static_cast<int32_t>(tiles_.size()) + kTileColumns - 1) / kTileColumns;
}

// A scroll bar at the area's right edge when there are more rows than in sight.
void ProductionWindow::MakeRowBar() {
  // Any old bar goes and the view returns to the first row, because the number of rows may have
  // changed.
  if (rowBar_ != nullptr) {
    DestroyWindow(rowBar_);
    rowBar_ = nullptr;
  }
  firstRow_ = 0;
  if (TileRows() <= kRowsInSight) {
    return;
  }
  const RECT area = TileArea();
  RECT units{kTileGap, kAreaCaption, 0, 0};
  MapDialogRect(Window(), &units);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  const LONG top = area.top + units.top;
  // Placed one gap in from the area's right edge, starting below the caption and running down to
  // one gap above the bottom.
  rowBar_ = CreateWindowExW(
      0, L"SCROLLBAR", nullptr, WS_CHILD | WS_VISIBLE | SBS_VERT, area.right - units.left - width,
      top, width, area.bottom - units.left - top, Window(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRowBarId)), GetModuleHandleW(nullptr), nullptr);
  // A range of 0 to rows-1 with a page of two rows lets the thumb reach rows-2, the last first row
  // that still fills the view. With 5 rows the positions run from 0 to 3.
  SCROLLINFO info{
      sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, TileRows() - 1, kRowsInSight, 0, 0};
  SetScrollInfo(rowBar_, SB_CTL, &info, TRUE);
}

RECT ProductionWindow::TileArea() const {
  RECT area;
  GetWindowRect(Control(kProductionTileArea), &area);
  // Maps the area's screen corners into the dialog's client coordinates, where its child windows
  // are placed.
  MapWindowPoints(nullptr, Window(), reinterpret_cast<POINT*>(&area), 2);
  return area;
}

void ProductionWindow::ScrollRows(WORD request) {
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(rowBar_, SB_CTL, &info);
  int32_t row = firstRow_;
  // A page step moves one row, just as a line step does.
  switch (request) {
    case SB_LINEUP:
    case SB_PAGEUP:
      --row;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      ++row;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
      // While the thumb is dragged, the position comes from the tracked position read by
      // GetScrollInfo.
      row = info.nTrackPos;
      break;
    default:
      // Other requests, such as SB_TOP, SB_BOTTOM and SB_ENDSCROLL, change nothing.
      return;
  }
  // Clamped to the range 0 to rows-2. With 5 rows, a line down from row 3 stays at 3.
  firstRow_ = std::clamp(row, 0, TileRows() - kRowsInSight);
  SetScrollPos(rowBar_, SB_CTL, firstRow_, TRUE);
  LayOutTiles();
  const RECT area = TileArea();
  // Only the tile area is repainted, with its background erased so that tiles just hidden leave no
  // trace.
  InvalidateRect(Window(), &area, TRUE);
}

// The rows in sight at their places, the others hidden.
void ProductionWindow::LayOutTiles() const {
  const RECT area = TileArea();
  RECT units{kTileGap, kAreaCaption, kCheckHeight, kStateHeight};
  MapDialogRect(Window(), &units);
  RECT lines{kCountsHeight, 0, 0, 0};
  MapDialogRect(Window(), &lines);
  const LONG gap = units.left;
  const LONG check = units.right;
  const LONG state = units.bottom;
  const LONG counts = lines.left;
  // Room for the scroll bar and one more gap is taken from the width only while the bar exists.
  const LONG bar = rowBar_ != nullptr ? GetSystemMetrics(SM_CXVSCROLL) + gap : 0;
  const LONG top = area.top + units.top;
  // Four columns share the width left after the leading gap and the bar, and each column is
  // followed by a gap. An area 400 pixels wide with a gap of 6 and no bar gives (400-6)/4-6 = 92.
  const LONG width = (area.right - area.left - gap - bar) / kTileColumns - gap;
  // Two rows share the height from below the caption to one gap above the area's bottom.
  const LONG height = (area.bottom - gap - top) / kRowsInSight - gap;
  // The detail takes whatever the three fixed lines leave, never less than zero.
  const LONG detail = std::max<LONG>(0, height - check - state - counts);
  for (size_t index = 0; index < tiles_.size(); ++index) {
    const TileWindows& tile = tiles_[index];
    // The row is counted from the first row in sight. With firstRow_ at 1, tile 9 lies in grid row
    // 2 and is shown as row 1.
    const auto row = static_cast<LONG>(index) / kTileColumns - firstRow_;
    const bool inSight = row >= 0 && row < kRowsInSight;
    const LONG x = area.left + gap + (static_cast<LONG>(index) % kTileColumns) * (width + gap);
    const LONG y = top + row * (height + gap);
    // FALSE skips repainting on each move; the show or hide that follows and the callers'
    // invalidation bring the repaint.
    MoveWindow(tile.check, x, y, width, check, FALSE);
    MoveWindow(tile.state, x, y + check, width, state, FALSE);
    MoveWindow(tile.detail, x, y + check + state, width, detail, FALSE);
    MoveWindow(tile.counts, x, y + check + state + detail, width, counts, FALSE);
    for (const HWND window : {tile.check, tile.state, tile.detail, tile.counts}) {
      ::ShowWindow(window, inSight ? SW_SHOW : SW_HIDE);
    }
  }
}

void ProductionWindow::ShowTile(size_t port, const Tile& tile) {
  // A port that has no tile is ignored.
  if (port >= tiles_.size()) {
    return;
  }
  TileWindows& windows = tiles_[port];
  // Kept so that ColourTile colours the tile by this state at its next WM_CTLCOLORSTATIC.
  // Invalidating the three texts below asks for that repaint.
  windows.shown = tile.state;
  SetWindowTextW(windows.state, Widen(tile.text).c_str());
  SetWindowTextW(windows.detail, Widen(tile.detail).c_str());
  SetWindowTextW(windows.counts, Widen(CountsText(tile)).c_str());
  for (const HWND window : {windows.state, windows.detail, windows.counts}) {
    InvalidateRect(window, nullptr, TRUE);
  }
}

void ProductionWindow::ShowJob(const ProductionJob& job) {
  // Set while the fields are written, so the EN_CHANGE notifications that SetText causes do not
  // push a half-written job back to the presenter.
  showingJob_ = true;
  CheckDlgButton(Window(), kProductionSingleChunksBox, job.singleChunks ? BST_CHECKED : 0);
  CheckDlgButton(Window(), kProductionChangedOnlyBox, job.changedOnly ? BST_CHECKED : 0);
  CheckDlgButton(Window(), kProductionVerifyBox, job.verify ? BST_CHECKED : 0);
  SetText(kProductionImageField, job.image);
  SetText(kProductionChunksField, ChunkField(job.chunks));
  SetText(kProductionBackupField, BackupField(job.backup));
  SetText(kProductionReportField, job.report);
  ChooseListItem(kProductionBaudList, job.baud);
  ChooseListItem(kProductionParityList, job.parity);
  // Reapplies the enabling for the single-chunks box's new check, unless a run has the fields
  // turned off.
  EnableJobFields(!running_);
  showingJob_ = false;
}

void ProductionWindow::ShowRunning(bool running) {
  running_ = running;
  EnableJobFields(!running);
  for (const TileWindows& tile : tiles_) {
    // Ports cannot be ticked or unticked while a run goes.
    EnableWindow(tile.check, running ? FALSE : TRUE);
  }
  Enable(kProductionStart, !running);
  Enable(kProductionStop, running);
}

void ProductionWindow::ShowProblem(const std::string& text) {
  SetText(kProductionProblemText, text);
}

void ProductionWindow::EnableJobFields(bool enabled) const {
  for (const int32_t id : kJobFields) {
    Enable(id, enabled);
  }
  // Turning the fields off disables all of them. Turning them on enables all of them and then
  // narrows the set by the single-chunks box.
  if (!enabled) {
    return;
  }
  // A whole image or single chunks: the other's fields are off.
  const bool single = Checked(kProductionSingleChunksBox);
  for (const int32_t id :
       {kProductionImageField, kProductionImageBrowse, kProductionChangedOnlyBox}) {
    Enable(id, !single);
  }
  Enable(kProductionChunksField, single);
}

// The list's item of that text, whatever its case, added before "Auto" when a job file names a
// rate the list lacks.
void ProductionWindow::ChooseListItem(int32_t list, const std::string& text) const {
  const HWND window = Control(list);
  // Only the rate list maps the auto rate name to the auto entry's display text.
  const bool automatic = list == kProductionBaudList && text == cli::kAutoRateName;
  const std::wstring item = Widen(automatic ? kAutoRateText : text);
  LRESULT found = SendMessageW(window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(item.c_str()));
  if (found == CB_ERR) {
    // A missing item is inserted before the last one, which on the rate list is the auto entry. A
    // rate of 250000 that the list lacks lands just above "Auto", and the new item is then
    // selected.
    const auto autoItem = SendMessageW(window, CB_GETCOUNT, 0, 0) - 1;
    found = SendMessageW(window, CB_INSERTSTRING, static_cast<WPARAM>(autoItem),
                         reinterpret_cast<LPARAM>(item.c_str()));
  }
  SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

std::string ProductionWindow::ListChoice(int32_t list) const {
  const std::string text = Lowered(Text(list));
  // Everything is lower-cased. The auto entry's display text, in any case, is turned back into the
  // auto rate name; other choices are passed on in lower case.
  return text == Lowered(kAutoRateText) ? std::string(cli::kAutoRateName) : text;
}

ProductionJob ProductionWindow::JobOfFields() const {
  // Every field is read each time, so each push carries the whole job rather than just the field
  // that changed.
  ProductionJob job;
  job.singleChunks = Checked(kProductionSingleChunksBox);
  job.image = Text(kProductionImageField);
  job.changedOnly = Checked(kProductionChangedOnlyBox);
  job.chunks = ChunkEntries(Text(kProductionChunksField));
  job.verify = Checked(kProductionVerifyBox);
  job.backup = BackupPattern(Text(kProductionBackupField));
  job.baud = ListChoice(kProductionBaudList);
  job.parity = ListChoice(kProductionParityList);
  job.report = Text(kProductionReportField);
  return job;
}

void ProductionWindow::PushJob() {
  // Skipped while ShowJob writes the fields, and whenever there is no presenter: before OnInit and
  // after Close.
  if (!showingJob_ && presenter_) {
    presenter_->SetJob(JobOfFields());
  }
}

void ProductionWindow::OnBrowse(int32_t id) {
  // Any id other than the image and backup browse buttons is treated as the report browse. A
  // chosen path is written to its field and then pushed.
  std::optional<std::string> path;
  int32_t field = kProductionImageField;
  if (id == kProductionImageBrowse) {
    path = dialogs_.AskOpenFile(kImageFileFilter, kImageFileTitle);
  } else if (id == kProductionBackupBrowse) {
    path = AskFolder(Window());
    field = kProductionBackupField;
  } else {
    path = dialogs_.AskSaveFile(kReportFileFilter, kReportFileExtension);
    field = kProductionReportField;
  }
  if (path) {
    SetText(field, *path);
    PushJob();
  }
}

void ProductionWindow::OnJobFile(int32_t id) {
  // The fields are pushed first, so a save writes what the fields show.
  PushJob();
  if (id == kProductionLoadJob) {
    if (const auto path = dialogs_.AskOpenFile(kJobFileFilter, kJobFileTitle)) {
      presenter_->LoadJob(*path);
    }
  } else if (const auto path = dialogs_.AskSaveFile(kJobFileFilter, kJobFileExtension)) {
    presenter_->SaveJob(*path);
  }
}

void ProductionWindow::Close() {
  // Stops a run, and waits for a burn under way, while the window still shows it.
  presenter_.reset();
  // EndDialog only marks the dialog to end, and RunModal returns once its message loop sees that.
  // Notifications that arrive meanwhile find no presenter.
  EndDialog(Window(), IDCANCEL);
}

bool ProductionWindow::OnCommand(WORD id, WORD code) {
  if (!presenter_) {
    return false;  // closing
  }
  // Any edit or list choice in any control pushes the whole job.
  if (code == EN_CHANGE || code == CBN_SELCHANGE) {
    PushJob();
    return true;
  }
  if (code != BN_CLICKED) {
    return false;
  }
  // For tile ids, the port is the offset divided by four: id 2009 gives (2009-2000)/4 = 2. The
  // tick is then read back from that tile's check box.
  if (id >= kFirstTileId && id < kFirstTileId + static_cast<int32_t>(tiles_.size()) * kTileIds) {
    const auto port = static_cast<size_t>((id - kFirstTileId) / kTileIds);
    presenter_->TickPort(port, SendMessageW(tiles_[port].check, BM_GETCHECK, 0, 0) == BST_CHECKED);
    return true;
  }
  switch (id) {
    case IDCANCEL:
      Close();
      return true;
    case kProductionStart:
      // The last problem is cleared and the fields are pushed, so that Start runs the job as it is
      // on screen.
      ShowProblem("");
      PushJob();
      presenter_->Start();
      return true;
    case kProductionStop:
      presenter_->Stop();
      return true;
    case kProductionSingleChunksBox:
      // The box is only clickable while the fields are enabled, so reapplying with true just
      // follows its new check.
      EnableJobFields(true);
      PushJob();
      return true;
    case kProductionChangedOnlyBox:
    case kProductionVerifyBox:
      PushJob();
      return true;
    case kProductionImageBrowse:
    case kProductionBackupBrowse:
    case kProductionReportBrowse:
      OnBrowse(id);
      return true;
    case kProductionLoadJob:
    case kProductionSaveJob:
      OnJobFile(id);
      return true;
    default:
      return id == IDOK;  // Enter with no push button focused: ignored
  }
}

const ProductionWindow::TileWindows* ProductionWindow::TileOf(HWND control) const {
  // Only the three texts are searched. The check box is not, so it keeps the dialog's colours.
  const auto found = std::ranges::find_if(tiles_, [control](const TileWindows& tile) {
    return control == tile.state || control == tile.detail || control == tile.counts;
  });
  return found == tiles_.end() ? nullptr : &*found;
}

INT_PTR ProductionWindow::ColourTile(HDC dc, HWND control) const {
  const TileWindows* tile = TileOf(control);
  if (tile == nullptr) {
    return FALSE;  // the dialog's own colours
  }
  const TileLook& look = LookOf(tile->shown);
  SetTextColor(dc, ColourOf(look.foreground));
  SetBkColor(dc, ColourOf(look.background));
  // The brush is owned by brushes_, which MakeFontAndBrushes filled for every state's background,
  // so at() finds it and it outlives the paint.
  return reinterpret_cast<INT_PTR>(brushes_.at(look.background));
}

INT_PTR ProductionWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that WindowUiThread claims are served before any other handling and answered with
  // TRUE.
  if (WindowUiThread::Carries(message)) {
    WindowUiThread::Serve(lParam);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      OnInit();
      // TRUE lets the dialog give the keyboard focus to its default control.
      return TRUE;
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_VSCROLL:
      // Only the tiles' bar is handled; other vertical scroll messages get default handling.
      if (rowBar_ != nullptr && reinterpret_cast<HWND>(lParam) == rowBar_) {
        ScrollRows(LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_MOUSEWHEEL:
      if (rowBar_ != nullptr) {
        // Each wheel message moves one row up or down, whatever the size of its delta.
        ScrollRows(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORSTATIC:
      return ColourTile(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
      ui_.Detach();
      return FALSE;
    default:
      return FALSE;
  }
}
