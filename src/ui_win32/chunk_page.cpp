/*
 * Win32 form of the chunk page: a child dialog from kChunkPageTemplate whose list view shows each
 * chunk with an icon and, when one is chosen, its file. Create stores the presenter before the
 * window is made, since the handlers forward clicks, pop-up menu commands and list notifications
 * to chunks_. The presenter in turn drives the page through the ChunkPageView overrides, using row
 * positions, while each row also carries its chunk index.
 */
#include "ui_win32/chunk_page.h"

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui_win32/picture_resources.h"
#include "ui_win32/wide_text.h"
#include "wizard/wizard_pages.h"

namespace {

constexpr int kListColumnWidth = 330;
constexpr int kIconSize = 16;
constexpr int32_t kNoFileImage = 0;
constexpr int32_t kFileChosenImage = 1;
// Pure green shows what lies beneath the list's images.
constexpr COLORREF kIconMaskColour = RGB(0, 255, 0);

// The two list images from their 32 x 16 strip.
HIMAGELIST LoadChunkIcons() {
  // Room for two 16 x 16 images and no growth; ILC_MASK lets the key colour turn transparent.
  const HIMAGELIST icons = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 2, 0);
  const auto strip = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr),
                                                     MAKEINTRESOURCEW(STBFLASH_CHUNK_ICONS),
                                                     IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  // The 32-pixel-wide strip is split into two 16-pixel images and copied into the list, so the
  // bitmap can be deleted right away.
  ImageList_AddMasked(icons, strip, kIconMaskColour);
  DeleteObject(strip);
  return icons;
}

void Tick(HWND page, int32_t box, bool ticked) {
  CheckDlgButton(page, box, ticked ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace

ChunkPage::ChunkPage() : DialogWindow(kChunkPageTemplate) {}

void ChunkPage::Create(HWND frame, ChunkPagePresenter& chunks) {
  chunks_ = &chunks;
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
}

void ChunkPage::SetItem(UINT message, int32_t position, const ChunkListItem& item) {
  // The name is widened as Latin-1, the separator and file name with Widen; a chosen file is added
  // after the separator and switches the row to the chosen-file image.
  std::wstring text = WidenLatin1(item.name);
  if (item.file) {
    text += Widen(kChosenChunkSeparator) + Widen(*item.file);
  }
  LVITEMW shown{};
  shown.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  shown.iItem = position;
  shown.pszText = text.data();
  shown.iImage = item.file ? kFileChosenImage : kNoFileImage;
  shown.lParam = item.index;
  // message is LVM_INSERTITEMW for a new row or LVM_SETITEMW to rewrite one; the same fields serve
  // both.
  SendMessageW(Control(kChunkList), message, 0, reinterpret_cast<LPARAM>(&shown));
}

void ChunkPage::ShowChunks(const std::vector<ChunkListItem>& items) {
  SendMessageW(Control(kChunkList), LVM_DELETEALLITEMS, 0, 0);
  int32_t position = 0;
  for (const ChunkListItem& item : items) {
    SetItem(LVM_INSERTITEMW, position++, item);
  }
}

void ChunkPage::ShowChunk(int32_t position, const ChunkListItem& item) {
  SetItem(LVM_SETITEMW, position, item);
}

void ChunkPage::ShowWholeImageMode(bool wholeImage) {
  // Whole-image mode locks the chunk list and frees Browse and the boot box; chunk mode does the
  // reverse.
  Tick(Window(), kUpdateAllBox, wholeImage);
  Enable(kChunkList, !wholeImage);
  Enable(kBrowseButton, wholeImage);
  Enable(kIncludeBootBox, wholeImage);
}

void ChunkPage::ShowIncludeBootBox(bool shown, bool ticked) {
  Show(kIncludeBootBox, shown);
  Tick(Window(), kIncludeBootBox, ticked);
}

void ChunkPage::ShowImagePath(const std::string& path) {
  SetText(kImagePathField, path);
}

void ChunkPage::TickVerify(bool ticked) {
  Tick(Window(), kVerifyBox, ticked);
}

int32_t ChunkPage::SelectedItem() const {
  const HWND list = Control(kChunkList);
  // Searching from -1 finds the first selected row or gives -1; the check against the count turns
  // any other out-of-range answer into -1 too.
  const auto position = static_cast<int32_t>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  const auto count = static_cast<int32_t>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  return position >= 0 && position < count ? position : -1;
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
  // Without TPM_RETURNCMD the chosen entry arrives at the page as WM_COMMAND, where OnCommand
  // handles it, so the menu can be destroyed once this returns.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, Window(), nullptr);
  DestroyMenu(menu);
}

bool ChunkPage::OnListNotification(const NMHDR& notification) {
  if (notification.code == NM_RCLICK) {
    ShowMenu();
    return true;
  }
  if (notification.code == NM_DBLCLK) {
    chunks_->OnOpenFile(SelectedItem());
    return true;
  }
  return false;
}

void ChunkPage::OnCommand(int32_t id) {
  switch (id) {
    case kOpenFileCommand:
      chunks_->OnOpenFile(SelectedItem());
      break;
    case kCancelSelectCommand:
      chunks_->OnCancelSelect(SelectedItem());
      break;
    case kUpdateAllBox:
      chunks_->OnUpdateAllClicked(Checked(kUpdateAllBox));
      break;
    case kIncludeBootBox:
      chunks_->OnIncludeBootClicked(Checked(kIncludeBootBox));
      break;
    case kVerifyBox:
      chunks_->OnVerifyClicked(Checked(kVerifyBox));
      break;
    case kBrowseButton:
      chunks_->OnBrowse();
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
      // A dialog procedure returns a notification's result through DWLP_MSGRESULT; TRUE there
      // marks the click handled.
      SetWindowLongPtrW(Window(), DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
