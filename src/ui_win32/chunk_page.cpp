#include "ui_win32/chunk_page.h"

#include <span>

#include "image/choose_chunk.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui_win32/picture_resources.h"
#include "ui_win32/wide_text.h"
#include "workflow/wizard_pages.h"

namespace {

constexpr int kListColumnWidth = 330;
constexpr int kIconSize = 16;
constexpr int32_t kNoFileImage = 0;
constexpr int32_t kFileChosenImage = 1;
// Pure green shows what lies beneath the list's images.
constexpr COLORREF kIconMaskColour = RGB(0, 255, 0);

// The two list images from their 32 x 16 strip.
HIMAGELIST LoadChunkIcons() {
  const HIMAGELIST icons = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 2, 0);
  const auto strip = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                     MAKEINTRESOURCEW(STBFLASH_CHUNK_ICONS),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ImageList_AddMasked(icons, strip, kIconMaskColour);
  DeleteObject(strip);
  return icons;
}

}  // namespace

ChunkPage::ChunkPage(DialogService& dialogs, const UpgradeSettingsRecord& settings)
    : DialogWindow(kChunkPageTemplate), dialogs_(dialogs), settings_(settings) {}

void ChunkPage::Create(HWND frame) {
  CreateChild(frame, WS_EX_CLIENTEDGE);
}

void ChunkPage::SetUpList() {
  const HWND list = Control(kChunkList);
  std::wstring title = L"Item";
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  column.fmt = LVCFMT_LEFT;
  column.cx = kListColumnWidth;
  column.pszText = title.data();
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  // The list destroys its image list with itself.
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(LoadChunkIcons()));
  CheckDlgButton(Window(), kVerifyBox, settings_.verifyAfterBurn ? BST_CHECKED : BST_UNCHECKED);
}

std::wstring ChunkPage::ChunkText(int32_t index) const {
  return WidenLatin1(ChunkName(chunks_[index]));
}

bool ChunkPage::FillChunkList(const ChunkInfo* chunks, int32_t count,
                              const BootVersionText& bootVersion) {
  chunks_ = nullptr;
  chunkCount_ = 0;
  selections_.clear();
  if (chunks == nullptr || count <= 0) {
    return false;
  }
  chunks_ = chunks;
  chunkCount_ = count;
  bootVersion_ = bootVersion;
  selections_.resize(static_cast<size_t>(count));
  Show(kIncludeBootBox, settings_.includeBootOption != 0);
  if (settings_.includeBootOption == 0) {
    CheckDlgButton(Window(), kIncludeBootBox, BST_UNCHECKED);
  }
  const HWND list = Control(kChunkList);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  int32_t position = 0;
  for (const ChunkRow& row : ChunkRows(chunks, count, settings_)) {
    std::wstring text = WidenLatin1(row.name);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = position++;
    item.pszText = text.data();
    item.iImage = kNoFileImage;
    item.lParam = row.index;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  return true;
}

void ChunkPage::SetItem(int32_t position, const std::wstring& text, int32_t image) {
  std::wstring shown = text;
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = position;
  item.pszText = shown.data();
  item.iImage = image;
  SendMessageW(Control(kChunkList), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

std::vector<int32_t> ChunkPage::ItemChunkIndices() const {
  const HWND list = Control(kChunkList);
  const auto count = static_cast<int32_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  std::vector<int32_t> indices;
  for (int32_t position = 0; position < count; ++position) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = position;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    indices.push_back(static_cast<int32_t>(item.lParam));
  }
  return indices;
}

void ChunkPage::SetItemChosen(int32_t position, bool chosen) {
  const std::vector<int32_t> indices = ItemChunkIndices();
  if (position < 0 || static_cast<size_t>(position) >= indices.size()) {
    return;
  }
  const int32_t index = indices[static_cast<size_t>(position)];
  if (selections_.empty() || index < 0 || index >= chunkCount_) {
    return;
  }
  ChunkSelection& selection = selections_[static_cast<size_t>(index)];
  if (chosen) {
    SetItem(position,
            ChunkText(index) + Widen(kChosenChunkSeparator) + Widen(selection.path.value_or("")),
            kFileChosenImage);
    return;
  }
  SetItem(position, ChunkText(index), kNoFileImage);
  if (selection.path) {
    selection.path.reset();
    selection.offset = 0;
    selection.length = 0;
  }
}

int32_t ChunkPage::SelectedItem() const {
  const HWND list = Control(kChunkList);
  const auto position = static_cast<int32_t>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  const auto count = static_cast<int32_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  return position >= 0 && position < count ? position : -1;
}

bool ChunkPage::ValidateSelection() {
  updateAllChunks_ = Checked(kUpdateAllBox);
  includeBootloader_ = Checked(kIncludeBootBox);
  imagePath_ = Text(kImagePathField);
  if (const std::optional<MessageBoxText> problem =
          SelectionProblem(updateAllChunks_, imagePath_, selections_)) {
    dialogs_.ShowMessage(*problem);
    return false;
  }
  return true;
}

ChunkChoice ChunkPage::Choice() const {
  return ChunkChoice{updateAllChunks_, includeBootloader_, imagePath_, selections_,
                     Checked(kVerifyBox)};
}

void ChunkPage::OnOpenFile() {
  const int32_t position = SelectedItem();
  if (position == -1) {
    return;
  }
  const std::vector<int32_t> indices = ItemChunkIndices();
  const ChunkListModel model{std::span<const ChunkInfo>(chunks_, static_cast<size_t>(chunkCount_)),
                             selections_, indices, bootVersion_};
  if (ChooseChunkFile(position, model, dialogs_)) {
    SetItemChosen(position, true);
  }
}

void ChunkPage::OnCancelSelect() {
  const int32_t position = SelectedItem();
  if (position != -1) {
    SetItemChosen(position, false);
  }
}

void ChunkPage::OnBrowse() {
  if (const auto path = dialogs_.AskOpenFile(kImageFileFilter, kImageFileTitle)) {
    SetText(kImagePathField, *path);
  }
}

void ChunkPage::OnUpdateAllClicked() {
  const bool ticked = Checked(kUpdateAllBox);
  Enable(kChunkList, !ticked);
  Enable(kBrowseButton, ticked);
  Enable(kIncludeBootBox, ticked);
}

void ChunkPage::ShowMenu() {
  if (SelectedItem() == -1) {
    return;
  }
  const HMENU menu = CreatePopupMenu();
  for (const MenuEntry& entry : kChunkMenu) {
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.command), Widen(entry.text).c_str());
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, Window(), nullptr);
  DestroyMenu(menu);
}

bool ChunkPage::OnListNotification(const NMHDR& notification) {
  if (notification.code == NM_RCLICK) {
    ShowMenu();
    return true;
  }
  if (notification.code == NM_DBLCLK) {
    OnOpenFile();
    return true;
  }
  return false;
}

void ChunkPage::OnCommand(int32_t id) {
  switch (id) {
    case kOpenFileCommand:
      OnOpenFile();
      break;
    case kCancelSelectCommand:
      OnCancelSelect();
      break;
    case kUpdateAllBox:
      OnUpdateAllClicked();
      break;
    case kBrowseButton:
      OnBrowse();
      break;
    case kVerifyBox:
      // Remembered for the next time; a file that can not be rewritten only forgets it.
      SaveVerifySetting(settings_.path, Checked(kVerifyBox));
      break;
    default:
      break;
  }
}

INT_PTR ChunkPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetUpList();
      return FALSE;
    case WM_COMMAND:
      // Clicks and the pop-up menu's commands; the OK command is ignored.
      if (HIWORD(wParam) == BN_CLICKED) {
        OnCommand(LOWORD(wParam));
      }
      return TRUE;
    case WM_NOTIFY: {
      const auto& notification = *reinterpret_cast<const NMHDR*>(lParam);
      if (notification.idFrom != static_cast<UINT_PTR>(kChunkList) ||
          !OnListNotification(notification)) {
        return FALSE;
      }
      SetWindowLongPtrW(Window(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
