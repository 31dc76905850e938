#include "ui/port_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSocketNotifier>
#include <QStyledItemDelegate>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

// The open port list names each port with what it is; the closed one, narrow in its page, only
// with the port's name, the device standing beside it.
class OpenPortListText final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = index.data(PortPage::kOpenListTextRole).toString();
  }
};

}  // namespace

PortPage::PortPage(QWidget& parent, DialogService& dialogs, const UpgradeSettingsRecord& settings,
                   std::shared_ptr<Link> line, QPushButton& wizardNext,
                   std::shared_ptr<UiGate> gate)
    : QFrame(&parent),
      dialogs_(dialogs),
      settings_(settings),
      line_(std::move(line)),
      controls_(kPortPageTemplate, *this, SinkPage(*this)) {
  panel_ = new UploadPanel(*this, dialogs, wizardNext, std::move(gate),
                           [this] { RestoreAfterUpload(); });
  panel_->move(contentsRect().topLeft());
  auto& portList = controls_.Get<QComboBox>(kPortList);
  portList.setItemDelegate(new OpenPortListText(&portList));
  FillLists();
  WatchAdapters();
  connect(&controls_.Get<QComboBox>(kPortList), &QComboBox::currentIndexChanged, this,
          &PortPage::OnPortChosen);
  connect(&controls_.Get<QComboBox>(kBaudList), &QComboBox::currentIndexChanged, this,
          &PortPage::OnBaudChosen);
  connect(&controls_.Get<QComboBox>(kParityList), &QComboBox::currentIndexChanged, this,
          &PortPage::OnParityChosen);
  connect(&DumpButton(), &QPushButton::clicked, this, &PortPage::OnDump);
}

void PortPage::FillLists() {
  auto& baudList = controls_.Get<QComboBox>(kBaudList);
  for (const uint32_t rate : BaudRates) {
    baudList.addItem(QString::number(rate));
  }
  baudList.setCurrentIndex(baudListIndex_);
  auto& parityList = controls_.Get<QComboBox>(kParityList);
  for (const char* name : ParityNames) {
    parityList.addItem(QString::fromLatin1(name));
  }
  parityList.setCurrentIndex(parityListIndex_);
  RefreshPorts();
}

void PortPage::RefreshPorts() {
  std::vector<PortListItem> items =
      PortListItems(platform::NumberPorts(settings_.text, listDevices_()));
  portListIndex_ = FollowChoice(portItems_, portListIndex_, items);
  portItems_ = std::move(items);
  auto& portList = controls_.Get<QComboBox>(kPortList);
  const QSignalBlocker quiet(portList);
  portList.clear();
  for (const PortListItem& item : portItems_) {
    portList.addItem(QString::fromStdString(item.name));
    const int position = portList.count() - 1;
    portList.setItemData(position, QString::fromStdString(PortListText(item)), kOpenListTextRole);
    portList.setItemData(position, QString::fromStdString(item.device), Qt::ToolTipRole);
  }
  portList.setCurrentIndex(portListIndex_);
  portList.view()->setMinimumWidth(portList.view()->sizeHintForColumn(0));
  ShowChosenDevice();
}

void PortPage::ShowChosenDevice() {
  const PortListItem& item = portItems_[static_cast<size_t>(portListIndex_)];
  controls_.Get<QLabel>(kPortDeviceText).setText(QString::fromStdString(ChosenPortText(item)));
}

void PortPage::ListDevicesWith(DeviceLister lister) {
  listDevices_ = std::move(lister);
  RefreshPorts();
}

void PortPage::WatchAdapters() {
  if (adapterWatch_.Descriptor() < 0) {
    return;
  }
  adapterNotifier_ =
      std::make_unique<QSocketNotifier>(adapterWatch_.Descriptor(), QSocketNotifier::Read);
  connect(adapterNotifier_.get(), &QSocketNotifier::activated, this, [this] {
    if (adapterWatch_.TakeChanges()) {
      RefreshPorts();
    }
  });
}

void PortPage::showEvent(QShowEvent* event) {
  RefreshPorts();
  QFrame::showEvent(event);
}

void PortPage::OnPortChosen(int position) {
  if (position >= 0 && static_cast<size_t>(position) < portItems_.size()) {
    portListIndex_ = position;
    ShowChosenDevice();
  }
}

void PortPage::OnBaudChosen(int position) {
  if (position >= 0 && static_cast<size_t>(position) < BaudRates.size()) {
    baudListIndex_ = position;
  }
}

void PortPage::OnParityChosen(int position) {
  if (position >= 0 && static_cast<size_t>(position) < ParityCodes.size()) {
    parityListIndex_ = position;
  }
}

platform::PortChoice PortPage::Choice() const {
  return ListedPortChoice(portItems_, portListIndex_, baudListIndex_, parityListIndex_);
}

void PortPage::ClearStatus() {
  SetStatusLine1("");
  SetStatusLine2("");
  SetOpenFailure("");
  DumpButton().setEnabled(true);
}

void PortPage::SetStatusLine1(const std::string& text) {
  controls_.Get<QLabel>(kStatusLine1).setText(QString::fromStdString(text));
}

void PortPage::SetStatusLine2(const std::string& text) {
  controls_.Get<QLabel>(kStatusLine2).setText(QString::fromStdString(text));
}

void PortPage::SetOpenFailure(const std::string& text) {
  auto& label = controls_.Get<QLabel>(kOpenFailureText);
  label.setText(QString::fromStdString(text));
  label.setVisible(!text.empty());
}

std::string PortPage::StatusLine2() const {
  return controls_.Get<QLabel>(kStatusLine2).text().toStdString();
}

QPushButton& PortPage::DumpButton() const {
  return controls_.Get<QPushButton>(kDumpButton);
}

void PortPage::OnDump() {
  const auto path = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  if (!path) {
    return;
  }
  SetListsAndDumpVisible(false);
  panel_->StartUpload(*path, line_, Choice());
}

void PortPage::RestoreAfterUpload() {
  SetListsAndDumpVisible(true);
  ClearStatus();
}

void PortPage::SetListsAndDumpVisible(bool visible) {
  for (const int32_t id : {kDumpButton, kPortList, kBaudList, kParityList}) {
    controls_.Find(id)->setVisible(visible);
  }
}
